#include "run/batch_order.h"

#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

namespace kesh {

std::vector<size_t> BatchOrder::TakeTurn(size_t index,
                                         const std::function<std::vector<std::string>()>& decide) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return turn_ == index; });
    std::vector<size_t> earlier;
    for (std::string& output : decide()) {
        const auto [found, added] = lastWriter_.try_emplace(std::move(output), index);
        if (added) continue;
        earlier.push_back(found->second);
        found->second = index;
    }
    ++turn_;
    lock.unlock();
    changed_.notify_all();
    return earlier;
}

void BatchOrder::WaitForWriters(const std::vector<size_t>& files) {
    std::unique_lock lock(mutex_);
    for (size_t file : files)
        changed_.wait(lock, [&] { return static_cast<bool>(written_[file]); });
}

void BatchOrder::DoneWriting(size_t index) {
    {
        std::lock_guard lock(mutex_);
        written_[index] = true;
    }
    changed_.notify_all();
}

void BatchOrder::Abandon(size_t index) {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return turn_ >= index; });
        if (turn_ == index) ++turn_;
        written_[index] = true;
    }
    changed_.notify_all();
}

namespace {

// What became of one index, handed from its worker to the calling thread.
struct Slot {
    bool done = false;
    std::exception_ptr error;
};

// The worker threads of one run. Leaving its scope, on any path, stops them taking indexes
// and waits for them to finish the ones they hold.
class Workers {
  public:
    ~Workers() {
        stop = true;
        for (std::thread& thread : threads)
            thread.join();
    }

    std::vector<std::thread> threads;
    std::atomic<bool> stop = false;
};

}  // namespace

void ConvertInParallel(size_t count, size_t jobs, BatchOrder& order,
                       const std::function<void(size_t)>& convert,
                       const std::function<void(size_t)>& report) {
    std::mutex mutex;
    std::condition_variable finished;
    std::vector<Slot> slots(count);
    std::atomic<size_t> next = 0;

    Workers workers;
    // A worker may hold one index while it waits for the turn of an earlier one: the indexes
    // are taken in increasing order, so the earliest unfinished one is always held by a
    // worker that is not waiting, and every worker gets on.
    const auto work = [&] {
        while (!workers.stop) {
            const size_t index = next++;
            if (index >= count) return;
            Slot slot{true, nullptr};
            try {
                convert(index);
            } catch (...) {
                slot.error = std::current_exception();
                order.Abandon(index);
            }
            {
                std::lock_guard lock(mutex);
                slots[index] = slot;
            }
            finished.notify_all();
        }
    };
    for (size_t k = 0; k < jobs; ++k) {
        try {
            workers.threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // the threads already started do the work
        }
    }

    for (size_t index = 0; index < count; ++index) {
        if (workers.threads.empty()) {
            convert(index);
            report(index);
            continue;
        }
        Slot slot;
        {
            std::unique_lock lock(mutex);
            finished.wait(lock, [&] { return slots[index].done; });
            slot = slots[index];
        }
        if (slot.error) std::rethrow_exception(slot.error);
        report(index);
    }
}

}  // namespace kesh
