#!/bin/sh
# The source checks against samples of what they are to find: each sample file of a tree made
# here holds one form, and the check must list every file of a form it catches (failing), no
# file of a form it passes, and pass the tree once the caught forms are gone.
# usage: ktb_checks_catch_forms_test.sh qtest|application|timings <check command...>
kind=$1
shift
[ $# -gt 0 ] || { echo "usage: ktb_checks_catch_forms_test.sh qtest|application|timings <check command...>"; exit 2; }
tree=$(mktemp -d "${TMPDIR:-/tmp}/ktb-forms.XXXXXX") || exit 2
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/area/tests" "$tree/bench"

# catch NAME / pass NAME: a sample file of the form on standard input.
catch() { cat > "$tree/area/tests/catch_$1.cpp"; }
pass() { cat > "$tree/area/tests/pass_$1.cpp"; }

case $kind in
qtest)
  catch verify <<'EOF'
TEST(A, B) { QVERIFY(ok); }
EOF
  catch verify2 <<'EOF'
TEST(A, B) { QVERIFY2(ok, "why"); }
EOF
  catch compare <<'EOF'
TEST(A, B) { QCOMPARE (a, b); }
EOF
  catch try_verify <<'EOF'
TEST(A, B) { QTRY_VERIFY(done); }
EOF
  catch try_compare_timeout <<'EOF'
TEST(A, B) { QTRY_COMPARE_WITH_TIMEOUT(a, b, 500); }
EOF
  catch fail <<'EOF'
TEST(A, B) { if (bad) QFAIL("bad"); }
EOF
  catch skip <<'EOF'
TEST(A, B) { if (!display) QSKIP("no display"); }
EOF
  catch throws <<'EOF'
TEST(A, B) { QVERIFY_THROWS_EXCEPTION(std::exception, f()); }
EOF
  catch exception_thrown <<'EOF'
TEST(A, B) { QVERIFY_EXCEPTION_THROWN(f(), std::exception); }
EOF
  catch expect_fail <<'EOF'
TEST(A, B) { QEXPECT_FAIL("", "known", Continue); }
EOF
  catch qcompare_call <<'EOF'
TEST(A, B) { QTest::qCompare(a, b, "a", "b", __FILE__, __LINE__); }
EOF
  catch qcompare_template <<'EOF'
TEST(A, B) { QTest::qCompare<int>(a, b, "a", "b", __FILE__, __LINE__); }
EOF
  catch qverify_call <<'EOF'
TEST(A, B)
{
    if (!QTest::qVerify(ok, "ok", "", __FILE__, __LINE__))
        return;
}
EOF
  catch qfail_call <<'EOF'
TEST(A, B) { QTest::qFail("bad", __FILE__, __LINE__); }
EOF
  catch qskip_call <<'EOF'
TEST(A, B) { QTest :: qSkip("later", __FILE__, __LINE__); }
EOF
  catch qexpectfail_call <<'EOF'
TEST(A, B) { QTest::qExpectFail("", "known", QTest::Continue, __FILE__, __LINE__); }
EOF
  catch header_form <<'EOF'
inline void check(bool ok) { QVERIFY(ok); }
EOF
  mv "$tree/area/tests/catch_header_form.cpp" "$tree/area/tests/catch_header_form.h"
  pass waits <<'EOF'
TEST(A, B)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::keyClick(&edit, Qt::Key_Return);
    if (!display)
        GTEST_SKIP() << "shown only on a display";
    EXPECT_EQ(MYQVERIFY_COUNT, 0);
    EXPECT_TRUE(kQCOMPARE_DONE);
}
EOF
  ;;
application)
  catch static_object <<'EOF'
TEST(A, B)
{
    static QApplication app(argc, argv);
}
EOF
  catch static_const_object <<'EOF'
static const QCoreApplication app{argc, argv};
EOF
  catch static_pointer_new <<'EOF'
QCoreApplication &app()
{
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    return *app;
}
EOF
  catch namespace_scope <<'EOF'
namespace kfoo_test {
QGuiApplication g_app(argc, argv);
} // namespace kfoo_test
EOF
  catch namespace_scope_braces <<'EOF'
QApplication g_app{argc, argv};
EOF
  catch global_qualified <<'EOF'
::QApplication g_app(argc, argv);
EOF
  catch new_object <<'EOF'
void SetUp() { auto *app = new QApplication(argc, argv); }
EOF
  catch unique_ptr <<'EOF'
std::unique_ptr<QCoreApplication> g_app;
EOF
  catch make_unique <<'EOF'
void SetUp() { auto app = std::make_unique<QApplication>(argc, argv); }
EOF
  catch scoped_pointer <<'EOF'
void SetUp() { QScopedPointer<QApplication> app(make()); }
EOF
  catch make_shared <<'EOF'
void SetUp() { auto app = std::make_shared<QGuiApplication>(argc, argv); }
EOF
  catch shared_pointer <<'EOF'
QSharedPointer<QCoreApplication> g_app;
EOF
  pass subclass_declared <<'EOF'
class TestApplication : public QApplication {
public:
    using QApplication::QApplication;
};
class NotifyingApplication final : public TestApplication {
public:
    using TestApplication::TestApplication;
};
EOF
  catch new_subclass <<'EOF'
void SetUp() { auto *app = new TestApplication(argc, argv); }
EOF
  catch static_sub_subclass <<'EOF'
void SetUp() { static NotifyingApplication app(argc, argv); }
EOF
  catch namespace_subclass <<'EOF'
TestApplication g_app(argc, argv);
EOF
  pass made_by_the_support <<'EOF'
TEST(A, B)
{
    ktest::application<QApplication>("kfoo_tests");
    QCoreApplication *app = QCoreApplication::instance();
    QCoreApplication app2(argc, argv);
    QCoreApplication::processEvents();
}
static QCoreApplication *instance();
QApplication *find();
EOF
  pass own_main <<'EOF'
int main(int argc, char **argv)
{
    auto *app = new QApplication(argc, argv);
    return app->exec();
}
EOF
  ;;
timings)
  catch probe_seconds <<'EOF'
TEST(A, B) { EXPECT_LT(probe.seconds(), 2.0); }
EOF
  catch probe_cpu_seconds <<'EOF'
TEST(A, B) { EXPECT_LT(probe.cpuSeconds(), 2.0) << "slow"; }
EOF
  catch elapsed <<'EOF'
TEST(A, B) { EXPECT_LT(timer.elapsed(), 1000); }
EOF
  catch nsecs_elapsed <<'EOF'
TEST(A, B) { ASSERT_GE(timer.nsecsElapsed(), 5); }
EOF
  catch over_lines <<'EOF'
TEST(A, B)
{
    EXPECT_LT(
        timer.elapsed(),
        1000);
}
EOF
  catch through_a_name <<'EOF'
TEST(A, B)
{
    const qint64 ms = timer.elapsed();
    EXPECT_LT(ms, 500);
}
EOF
  catch chrono_deadline <<'EOF'
TEST(A, B) { ASSERT_LT(std::chrono::steady_clock::now(), deadline); }
EOF
  catch chrono_names <<'EOF'
TEST(A, B)
{
    const auto t0 = Clock::now();
    work();
    const auto t1 = Clock::now();
    EXPECT_LT(t1 - t0, limit);
}
EOF
  catch time_call <<'EOF'
TEST(A, B)
{
    const time_t start = time(nullptr);
    work();
    EXPECT_LE(std::time(nullptr) - start, 2);
}
EOF
  catch epoch_msecs <<'EOF'
TEST(A, B) { EXPECT_LT(QDateTime::currentMSecsSinceEpoch() - began, 100); }
EOF
  catch deadline_timer <<'EOF'
TEST(A, B) { EXPECT_FALSE(deadline.hasExpired()); }
EOF
  catch field_elapsed <<'EOF'
TEST(A, B) { EXPECT_GE(reply.elapsedMs, 380); }
EOF
  catch clock_call <<'EOF'
TEST(A, B) { EXPECT_LT(clock() - started, CLOCKS_PER_SEC); }
EOF
  catch secs_to <<'EOF'
TEST(A, B) { EXPECT_LE(started.secsTo(QDateTime::currentDateTime()), 5); }
EOF
  catch if_fail <<'EOF'
TEST(A, B)
{
    if (timer.elapsed() > 5000)
        FAIL() << "too slow";
}
EOF
  catch if_add_failure <<'EOF'
TEST(A, B)
{
    const qint64 took = timer.elapsed();
    if (took > 5000) {
        ADD_FAILURE() << "too slow";
    }
}
EOF
  catch timed_wait <<'EOF'
TEST(A, B)
{
    click();
    QTest::qWait(300);
    EXPECT_EQ(starts(), 1);
}
EOF
  catch timed_sleep <<'EOF'
TEST(A, B) { QTest::qSleep(50); }
EOF
  catch header_form <<'EOF'
inline void bounded(const QElapsedTimer &timer) { EXPECT_LT(timer.elapsed(), 10); }
EOF
  mv "$tree/area/tests/catch_header_form.cpp" "$tree/area/tests/catch_header_form.h"
  catch spin_literal <<'EOF'
TEST(A, B)
{
    click();
    spin(200);
    EXPECT_EQ(starts(), 1);
}
EOF
  catch spin_qualified <<'EOF'
TEST(A, B) { kst::spin(50); EXPECT_EQ(answers.count(), 1); }
EOF
  catch spin_static_member <<'EOF'
TEST(A, B) { KMXReportReceiver::spin(100); }
EOF
  catch spin_over_lines <<'EOF'
TEST(A, B)
{
    KMXReportReceiver::spin(
        20);
}
EOF
  catch spin_named_constant <<'EOF'
constexpr int kSettleMs = 300;
TEST(A, B) { spin(kSettleMs); }
EOF
  catch spin_chrono <<'EOF'
TEST(A, B) { spinFor(std::chrono::milliseconds(20)); }
EOF
  catch spin_other_name <<'EOF'
TEST(A, B) { spinEvents(10); }
EOF
  pass spins <<'EOF'
void spin(int ms);
void KMXReportReceiver::spin(int ms)
{
    spinUntil([] { return false; }, ms);
}
TEST(A, B)
{
    spin(50); // no time bound: shows that no second answer follows
    KMXReportReceiver::spin(100); // no time bound: shows that the task reports nothing more
    spin(settleMs);
    ASSERT_TRUE(spinUntil([&] { return done; }));
    ASSERT_TRUE(KMXReportReceiver::spinUntil([&] { return done; }, ktest::kEventWaitMs));
    spinBox->setValue(3);
    EXPECT_EQ(spinner.value(), 2);
}
EOF
  catch qwaitfor_literal <<'EOF'
TEST(A, B) { ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000)); }
EOF
  catch qwaitfor_default <<'EOF'
TEST(A, B) { ASSERT_TRUE(QTest::qWaitFor([&] { return done; })); }
EOF
  catch window_exposed_default <<'EOF'
TEST(A, B) { ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)); }
EOF
  catch window_active_literal <<'EOF'
TEST(A, B) { ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 1000)); }
EOF
  catch house_wait_literal <<'EOF'
TEST(A, B) { ASSERT_TRUE(ktest::waitFor([&] { return done; }, 30000)); }
EOF
  catch helper_wait_over_lines <<'EOF'
TEST(A, B)
{
    ASSERT_TRUE(kst::waitFor([&] {
        return done;
    },
                             10'000));
}
EOF
  catch spin_until_literal <<'EOF'
TEST(A, B) { ASSERT_TRUE(KMXReportReceiver::spinUntil([&] { return done; }, 60000)); }
EOF
  catch thread_wait <<'EOF'
TEST(A, B) { ASSERT_TRUE(thread.wait(1000)); }
EOF
  catch spy_wait_literal <<'EOF'
TEST(A, B)
{
    QSignalSpy shown(&page, &Page::shown);
    ASSERT_TRUE(shown.wait(10000));
}
EOF
  catch spy_wait_default <<'EOF'
TEST(A, B)
{
    QSignalSpy *shown = new QSignalSpy(&page, &Page::shown);
    ASSERT_TRUE(shown->wait());
}
EOF
  catch condition_wait <<'EOF'
TEST(A, B) { ASSERT_TRUE(changed.wait(&mutex, 500)); }
EOF
  catch semaphore <<'EOF'
TEST(A, B) { ASSERT_TRUE(ready.tryAcquire(1, 5000)); }
EOF
  catch process_default <<'EOF'
TEST(A, B)
{
    QProcess p;
    p.start(QStringLiteral("true"), {});
    ASSERT_TRUE(p.waitForStarted());
}
EOF
  catch process_finished_default <<'EOF'
TEST(A, B) { p->kill(); p->waitForFinished(); }
EOF
  catch socket_literal <<'EOF'
TEST(A, B) { ASSERT_TRUE(socket.waitForConnected(2000)); }
EOF
  catch socket_default <<'EOF'
TEST(A, B) { socket->waitForReadyRead(); }
EOF
  catch named_constant <<'EOF'
constexpr int kWaitMs = 5000;
TEST(A, B) { ASSERT_TRUE(p.waitForFinished(kWaitMs)); }
EOF
  catch chrono_wait_for <<'EOF'
void meet() { arrived.wait_for(lock, std::chrono::seconds(10), [&] { return count >= 2; }); }
EOF
  catch chrono_literal <<'EOF'
void meet() { arrived.wait_for(lock, 500ms); }
EOF
  catch helper_default <<'EOF'
bool waitFor(const std::function<bool()> &done, int ms = 5000) { return ktest::waitFor(done, ms); }
EOF
  catch member_default <<'EOF'
class Probe {
public:
    bool waitUntilIdle(int timeoutMs = 2000);
};
EOF
  catch try_verify_default <<'EOF'
TEST(A, B) { QTRY_VERIFY(done); }
EOF
  catch try_compare_timeout <<'EOF'
TEST(A, B) { QTRY_COMPARE_WITH_TIMEOUT(count, 2, 500); }
EOF
  catch descriptor_poll <<'EOF'
bool readable(int socket) { pollfd fd{socket, POLLIN, 0}; return ::poll(&fd, 1, 20000) > 0; }
EOF
  catch loop_guard <<'EOF'
TEST(A, B)
{
    QEventLoop loop;
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
}
EOF
  # A helper of the code under test whose default bound is short: the test that leaves it out.
  mkdir -p "$tree/area/code"
  cat > "$tree/area/code/standin.h" <<'EOF'
bool waitForRequests(const QString &path, int count = 1, int timeoutMs = 5000);
EOF
  catch helper_default_used <<'EOF'
TEST(A, B) { ASSERT_TRUE(standin.waitForRequests(QStringLiteral("x"), 2)); }
EOF
  catch elapsed_loop <<'EOF'
TEST(A, B)
{
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 5000)
        QCoreApplication::processEvents();
    ASSERT_TRUE(done);
}
EOF
  catch elapsed_loop_assigned <<'EOF'
TEST(A, B)
{
    bool seen = false;
    for (clock.start(); !(seen = look()) && clock.elapsed() <= 30000;)
        QThread::usleep(100);
    EXPECT_TRUE(seen);
}
EOF
  catch deadline <<'EOF'
TEST(A, B)
{
    QDeadlineTimer deadline(5000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents();
}
EOF
  catch deadline_argument <<'EOF'
TEST(A, B) { ASSERT_TRUE(thread->wait(QDeadlineTimer(2000))); }
EOF
  catch qualified_member_default <<'EOF'
bool Probe::waitUntilIdle(int timeoutMs = 2000) { return idle(timeoutMs); }
EOF
  pass waits <<'EOF'
bool waitFor(const std::function<bool()> &done, int ms = ktest::kEventWaitMs);
bool waitForExit(int timeoutMs = 120000);
bool KReceiver::waitFor(int code, int timeoutMs)
{
    return ktest::waitFor([&] { return seen(code); }, timeoutMs);
}
TEST(A, B)
{
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < ktest::kEventWaitMs)
        QCoreApplication::processEvents();
    ASSERT_TRUE(done);
    bool seen = false;
    while (!(seen = look()) && timer.elapsed() < boundMs)
        QThread::usleep(100);
    EXPECT_TRUE(seen);
    QDeadlineTimer deadline(ktest::kEventWaitMs);
    ASSERT_TRUE(thread->wait(QDeadlineTimer(QDeadlineTimer::Forever)));
    ASSERT_TRUE(KReceiver::spinUntil([&] { return done; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, ktest::kEventWaitMs));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, ktest::kEventWaitMs));
    ASSERT_TRUE(ktest::waitFor([&] { return done; }));
    ASSERT_TRUE(waitFor([&] { return done; }, 120000));
    ASSERT_TRUE(standin.waitForRequests(QStringLiteral("x"), 3, ktest::kEventWaitMs));
    ASSERT_TRUE(waitForExit());
    ASSERT_TRUE(receiver.waitFor(5215));
    ASSERT_TRUE(hung.waitForMessages(1));
    ASSERT_TRUE(thread.wait());
    ASSERT_TRUE(thread->wait(ktest::kEventWaitMs));
    changed.wait(&mutex);
    ASSERT_TRUE(p.waitForFinished(-1));
    ASSERT_TRUE(p.waitForFinished(300000));
    QFuture<void> future = QtConcurrent::run(work);
    future.waitForFinished();
    ASSERT_TRUE(ready.tryAcquire(1));
    arrived.wait_for(lock, std::chrono::milliseconds(ktest::kEventWaitMs));
    waitpid(child, &status, 0);
    ASSERT_GT(::poll(&fd, 1, ktest::kEventWaitMs), 0);
    adapter.select(QStringLiteral("a"));
    QSignalSpy spy(&page, &Page::shown);
    ASSERT_TRUE(spy.wait(ktest::kEventWaitMs));
    QEventLoop loop;
    QTimer::singleShot(ktest::kEventWaitMs, &loop, &QEventLoop::quit);
    QTimer::singleShot(0, &window, &Window::show);
    EXPECT_EQ(settings.timeoutMs, 300);
    EXPECT_EQ(record.seconds, 3);
    EXPECT_GT(currentTime64(), 1600000000);
}
EOF
  pass escaped <<'EOF'
TEST(A, B)
{
    EXPECT_LE(reported, outer.elapsed()); // no time bound: the outer clock frames the reported one
    while (!thread->wait(5)) // no time bound: a step; the loop ends when the thread does
        QCoreApplication::processEvents();
    waitFor([] { return false; }, 100); // no time bound: nothing is to come; a late one still fails
    EXPECT_FALSE(waitTask(id, 0)) // no time bound: 0 asks, without waiting
        << "ended early";
}
EOF
  pass comments_and_texts <<'EOF'
TEST(A, B)
{
    // EXPECT_LT(timer.elapsed(), 5);
    /* ASSERT_LT(probe.seconds(), 2.0); */
    EXPECT_EQ(text, "timer.elapsed() < 5");
    EXPECT_EQ(raw, R"(probe.seconds())");
}
EOF
  cat > "$tree/bench/timed_bench.cpp" <<'EOF'
TEST(A, B) { EXPECT_LT(timer.elapsed(), 5); }
EOF
  cat > "$tree/area/code/product.cpp" <<'EOF'
void f() { if (timer.elapsed() > 5000) ADD_FAILURE(); }
bool poll() { return socket.waitForReadyRead(50) && thread.wait(10); }
EOF
  ;;
*)
  echo "unknown check: $kind"
  exit 2
  ;;
esac

status=0
out=$("$@" "$tree" 2>&1)
rc=$?
if [ $rc -ne 1 ]; then
  echo "the check passed (or broke, $rc) over the forms it is to catch:"
  echo "$out"
  status=1
fi
for f in "$tree"/area/tests/catch_*; do
  name=area/tests/$(basename "$f")
  if ! echo "$out" | grep -q "$name:"; then
    echo "not caught: $name"
    sed 's/^/    /' "$f"
    status=1
  fi
done
for f in "$tree"/area/tests/pass_* "$tree"/bench/* "$tree"/area/code/*; do
  [ -e "$f" ] || continue
  name=${f#"$tree"/}
  if echo "$out" | grep -q "$name:"; then
    echo "listed though it is to pass: $name"
    echo "$out" | grep "$name:" | sed 's/^/    /'
    status=1
  fi
done
rm -f "$tree"/area/tests/catch_*
out=$("$@" "$tree" 2>&1)
rc=$?
if [ $rc -ne 0 ]; then
  echo "the check fails the forms it is to pass:"
  echo "$out"
  status=1
fi
[ $status -eq 0 ] && echo "the $kind check catches every form it is to catch and passes the others"
exit $status
