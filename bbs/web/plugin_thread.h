// The one thread the plug-in lives on. The plug-in was written for a
// cooperative, single-threaded host, so every entry point, every host service
// and every instance is touched here only; the web server's worker threads
// hand their requests over with call() and wait for the answer.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>

namespace bbs::web {

class PluginThread {
public:
    PluginThread();
    // Runs what is still queued, then ends the thread.
    ~PluginThread();
    PluginThread(const PluginThread&) = delete;
    PluginThread& operator=(const PluginThread&) = delete;

    // Runs work on the plug-in thread, one job at a time in the order
    // handed in, and returns its result to the calling thread.
    template <class Work>
    auto call(Work work) -> std::invoke_result_t<Work> {
        using Answer = std::invoke_result_t<Work>;
        std::packaged_task<Answer()> task(std::move(work));
        std::future<Answer> done = task.get_future();
        post([&task] { task(); });
        return done.get();
    }

private:
    void post(std::function<void()> job);
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace bbs::web
