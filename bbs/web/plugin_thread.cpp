/*
 * Hands jobs from the posting threads to one worker through a queue under a mutex, and joins that
 * worker once the queue is drained.
 */
#include "bbs/web/plugin_thread.h"

namespace bbs::web {

// thread_ is declared last, so the members loop() uses are already constructed.
PluginThread::PluginThread() : thread_([this] { loop(); }) {}

PluginThread::~PluginThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void PluginThread::post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void PluginThread::loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Empty after the wait means stopping_ is set; queued jobs run first.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

}  // namespace bbs::web
