// A program that only carries a version text.
int main()
{
    return 0;
}
