// How a batch converted by several threads keeps the order of the batch: each file takes its
// order-dependent decisions in its turn, in input order; files that write the same output
// write it in input order; and what became of each file is reported in input order, on the
// thread that started the run.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kesh {

class BatchOrder {
  public:
    explicit BatchOrder(size_t files) : written_(files, false) {}

    // Waits until every file before `index` has had its turn, then calls `decide`, which
    // returns the outputs that the file will write (each named by a text that names it the
    // same way for every file). Returns the earlier files that write one of those outputs.
    // Turns come one at a time, so `decide` may read and change what earlier turns left
    // without a lock of its own. Each file takes one turn.
    std::vector<size_t> TakeTurn(size_t index,
                                 const std::function<std::vector<std::string>()>& decide);

    // Waits until every file of `files` has called DoneWriting (or has been abandoned).
    void WaitForWriters(const std::vector<size_t>& files);
    // File `index` has written everything it will write.
    void DoneWriting(size_t index);

    // File `index` stopped before its end (its conversion threw): its turn passes, after the
    // earlier files' turns when it has not had it yet, and it counts as written, so that no
    // later file waits for it forever.
    void Abandon(size_t index);

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t turn_ = 0;  // the file whose turn comes next
    std::vector<bool> written_;
    std::map<std::string, size_t> lastWriter_;  // each output with the latest file to write it
};

// Calls convert(i) for every i below `count` on up to `jobs` worker threads, each taking the
// next index when it is done with one, and report(i) on the calling thread for every i in
// increasing order as soon as convert(i) has returned; what convert(i) left for it is then
// visible to report(i). Without any worker thread (when none can be started) both run on
// the calling thread.
//
// An exception from convert(i) abandons file i in `order`, and is thrown from here in place
// of report(i), once the workers have finished the files they hold; they take no more. An
// exception from report(i) ends the run the same way.
void ConvertInParallel(size_t count, size_t jobs, BatchOrder& order,
                       const std::function<void(size_t)>& convert,
                       const std::function<void(size_t)>& report);

}  // namespace kesh
