// The report engine library. Its entry points come with the engine object; until then it holds
// the static core whole, so every class of the core links and resolves here.
