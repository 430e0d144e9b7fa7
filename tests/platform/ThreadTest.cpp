// Worker threads, events and waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/AfxThread.h"
#include "platform/WinKernel.h"

namespace {

// Shared between a test and WaitForGo. Both events are manual-reset and start unsignalled: `go`
// releases the worker and `done` reports that it finished. The fields are atomic because the
// worker thread writes them and the test thread reads them. The destructor closes both events, so
// the worker must be past SetEvent(done) before a Worker leaves scope.
struct Worker {
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Stays 0 until the procedure runs, which lets a test tell a suspended thread from a started
    // one.
    std::atomic<DWORD> seenId{0};
    std::atomic<DWORD> lastError{0};
    ~Worker()
    {
        CloseHandle(go);
        CloseHandle(done);
    }
};

// Records its own thread id and sets its own last error to 1234. It then blocks until `go` is set,
// stores the last error as it stands after the wait, signals `done` and exits with code 42.
UINT WaitForGo(LPVOID param)
{
    auto* w = static_cast<Worker*>(param);
    w->seenId = GetCurrentThreadId();
    // Set before the wait, so that lastError shows whether anything on this thread changed it.
    SetLastError(1234);
    WaitForSingleObject(w->go, INFINITE);
    w->lastError = GetLastError();
    SetEvent(w->done);
    return 42;
}

TEST(Threads, SuspendedStartThenJoinAndDelete)
{
    Worker w;
    // Created suspended so the test can check that nothing ran before ResumeThread.
    CWinThread* thread = AfxBeginThread(WaitForGo, &w, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(nullptr, thread);
    // Without auto-delete the object, and so m_hThread, outlives the procedure; the waits and exit
    // code below need it, and the test deletes the object at the end.
    thread->m_bAutoDelete = FALSE;
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(thread->m_hThread, 20));
    EXPECT_EQ(0u, w.seenId.load());  // suspended: the procedure has not run
    // ResumeThread returns the previous suspend count: 1 from the suspended creation, then 0 once
    // the thread already runs.
    EXPECT_EQ(1u, thread->ResumeThread());
    EXPECT_EQ(0u, thread->ResumeThread());

    DWORD code = 0;
    // The procedure is blocked on `go`, so the thread is alive and its exit code reads
    // STILL_ACTIVE.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(thread->m_hThread, 0));
    ASSERT_TRUE(GetExitCodeThread(thread->m_hThread, &code));
    EXPECT_EQ(STILL_ACTIVE, code);

    // This thread's value of 7 and the worker's 1234 must both survive, each on its own thread.
    SetLastError(7);
    SetEvent(w.go);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread->m_hThread, 10000));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread->m_hThread, 0));  // stays signalled
    ASSERT_TRUE(GetExitCodeThread(thread->m_hThread, &code));
    EXPECT_EQ(42u, code);
    EXPECT_EQ(thread->m_nThreadID, w.seenId.load());
    EXPECT_NE(GetCurrentThreadId(), w.seenId.load());
    EXPECT_EQ(1234u, w.lastError.load());  // the last error is per thread
    EXPECT_EQ(7u, GetLastError());
    delete thread;
}

TEST(Threads, AutoDeleteAfterTheProcedureReturns)
{
    // Leak checking at exit catches an object that was not deleted.
    Worker w;
    // Priority 3 with no creation flags, so auto-delete is left on and the thread starts at once.
    CWinThread* thread = AfxBeginThread(WaitForGo, &w, 3);
    ASSERT_NE(nullptr, thread);
    // After `go` is set the object may delete itself at any moment, so the handle is copied while
    // it is surely valid.
    HANDLE handle = thread->m_hThread;  // read before the thread can end
    EXPECT_EQ(3, GetThreadPriority(handle));
    SetEvent(w.go);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(w.done, 10000));
    // The object deletes itself, which closes its handle.
    bool closed = false;
    // Deletion happens on the worker after it sets `done`, so this polls up to 10000 times at 1 ms
    // (about ten seconds); WAIT_FAILED on the copied handle means it is closed.
    for (int i = 0; i < 10000 && !closed; ++i) {
        closed = WaitForSingleObject(handle, 0) == WAIT_FAILED;
        if (!closed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(closed);
}

TEST(Threads, DeletingARunningThreadObjectIsSafe)
{
    Worker w;
    CWinThread* thread = AfxBeginThread(WaitForGo, &w, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(nullptr, thread);
    thread->m_bAutoDelete = FALSE;
    thread->ResumeThread();
    HANDLE handle = thread->m_hThread;
    // The worker is blocked on `go`, so a 10 ms join times out.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(handle, 10));  // a join that times out
    // Deleting while the procedure still runs closes the handle but leaves the thread running on
    // `w`.
    delete thread;
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(handle, 0));  // the handle is closed
    // The worker is released after the delete and waited for, so it finishes before `w` and its
    // events are destroyed.
    SetEvent(w.go);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(w.done, 10000));
}

TEST(Events, AutoAndManualReset)
{
    // Auto-reset, created signalled.
    HANDLE autoEvent = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    ASSERT_NE(nullptr, autoEvent);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(autoEvent, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(autoEvent, 0));  // consumed by the first wait
    SetEvent(autoEvent);
    // Two sets before a wait still leave one signal: the event is a flag, not a counter.
    SetEvent(autoEvent);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(autoEvent, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(autoEvent, 0));

    HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(manual, 10));
    // Signals from another thread while this one waits with no time limit.
    std::thread setter([manual] { SetEvent(manual); });
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(manual, INFINITE));
    setter.join();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(manual, 0));
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(manual, 0));

    // Named events: the second create finds the first.
    HANDLE a = CreateEventW(nullptr, TRUE, FALSE, u"Qav5Test.Event");
    EXPECT_EQ(static_cast<DWORD>(NO_ERROR), GetLastError());
    HANDLE b = CreateEventW(nullptr, TRUE, FALSE, u"Qav5Test.Event");
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    SetEvent(a);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(b, 0));

    for (HANDLE h : {autoEvent, manual, a, b}) EXPECT_TRUE(CloseHandle(h));
    // Once closed, the handle is refused by waits and by SetEvent, as a null handle is.
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(manual, 0));
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(nullptr, 0));
    EXPECT_FALSE(SetEvent(manual));
}

}  // namespace
