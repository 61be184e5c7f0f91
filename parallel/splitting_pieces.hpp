// A pool of worker threads over pieces that may split while they run, with
// the results handed on in a fixed order.
//
// The pieces form a tree in output order. The initial pieces come first, in
// list order. A running piece may give away a part of its remaining work
// whenever a worker is idle and no piece is waiting (`Split::wanted`); the
// part given away must be work whose output comes after everything the
// piece still produces itself (for a depth-first traversal: the slot at the
// bottom of its stack), and every later gift of the same piece comes before
// the earlier ones. A given part is a piece of its own and may split again.
// The output order is thus: a piece's own output, then its gifts from the
// last given to the first, each with its own gifts in turn; it depends on
// what was given away, never on which thread ran what, so a computation
// whose gifts are parts of one depth-first order keeps that order.
//
// `commit` runs on the calling thread, in that order, as soon as the next
// output is complete, and each output is released right after it. With one
// worker every piece runs on the calling thread and nothing is split. A
// `tick`, when given, runs on the calling thread too: after every commit,
// and at least once a `period` while the calling thread waits.
//
// A worker thread the system cannot make is done without; when not one can
// be made, the pieces run on the calling thread as with one worker (the
// same output, in the same order).
//
// An exception thrown by `run` stops the pool: the running pieces are asked
// to stop (Split::stopping) and no new piece starts; the exception of the
// piece first in output order among those that threw is rethrown on the
// calling thread. An exception thrown by `commit` or `tick` ends the pool
// likewise.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "parallel/start_thread.hpp"

namespace brevanto {

template <class Item, class Output>
class SplitPool;

// What a running piece sees of the pool.
template <class Item, class Output>
class Split {
 public:
  // Whether a worker is idle and no piece waits for one.
  bool wanted() const {
    return pool_ != nullptr && pool_->hungry_.load(std::memory_order_relaxed);
  }
  // Whether the pool is stopping after an exception (the piece may end).
  bool stopping() const {
    return pool_ != nullptr && pool_->stop_.load(std::memory_order_relaxed);
  }
  // Whether give() may be called (not on the calling thread of a pool
  // without worker threads).
  bool can_give() const { return pool_ != nullptr; }
  // Hands `part` to the pool as a new piece (see above for its place).
  void give(Item&& part) { pool_->give(task_, std::move(part)); }

 private:
  friend class SplitPool<Item, Output>;
  using Task = typename SplitPool<Item, Output>::Task;
  Split(SplitPool<Item, Output>* pool, Task* task) : pool_(pool), task_(task) {}
  SplitPool<Item, Output>* pool_;
  Task* task_;
};

template <class Item, class Output>
class SplitPool {
 public:
  // period <= 0: no tick.
  template <class Worker, class Run, class Commit, class Tick>
  static void run(std::vector<Worker>& workers, std::vector<Item>& items,
                  Run run_piece, Commit commit, Tick tick,
                  std::chrono::steady_clock::duration period);

 private:
  friend class Split<Item, Output>;
  struct Task {
    Item item;
    Output output{};
    std::vector<Task*> gifts;  // in the order given
    bool done = false;
    std::exception_ptr failure;
  };

  // The initial pieces, in list order, queued.
  std::vector<Task*> queue_items(std::vector<Item>& items);
  // A worker thread: takes the next waiting piece and runs it until no
  // piece waits or runs, or the pool stops.
  template <class Worker, class Run>
  void work(Worker& worker, Run& run_piece);
  // The committer on the calling thread: depth first over the tree of
  // pieces from `roots`, ticking while it waits; then waits for the
  // workers to end. Returns the exception that ends the pool, if any.
  template <class Commit, class Tick>
  std::exception_ptr commit_in_order(
      const std::vector<Task*>& roots, Commit& commit, Tick& tick,
      std::chrono::steady_clock::duration period);

  void give(Task* from, Item&& part) {
    std::unique_ptr<Task> t(new Task);
    t->item = std::move(part);
    std::lock_guard<std::mutex> guard(lock_);
    Task* raw = t.get();
    owned_.push_back(std::move(t));
    from->gifts.push_back(raw);
    queue_.push_back(raw);
    hungry_.store(false, std::memory_order_relaxed);
    wake_.notify_all();
  }

  std::mutex lock_;
  std::condition_variable wake_;  // workers: a piece waits; the committer:
                                  // a piece is done
  std::deque<Task*> queue_;
  std::vector<std::unique_ptr<Task>> owned_;
  // Read at every step of every running piece: a cache line of their own,
  // away from the lock and the queue.
  alignas(64) std::atomic<bool> hungry_{false};
  std::atomic<bool> stop_{false};
  char pad_[64 - 2 * sizeof(std::atomic<bool>)];
  int idle_ = 0;
  int running_ = 0;
  bool finished_ = false;  // no piece waits or runs: the workers may leave
};

template <class Item, class Output>
template <class Worker, class Run, class Commit, class Tick>
void SplitPool<Item, Output>::run(std::vector<Worker>& workers,
                                  std::vector<Item>& items, Run run_piece,
                                  Commit commit, Tick tick,
                                  std::chrono::steady_clock::duration period) {
  const bool ticking = period > std::chrono::steady_clock::duration::zero();
  if (items.empty() || workers.empty()) return;
  if (workers.size() == 1) {
    for (Item& item : items) {
      Output output{};
      Split<Item, Output> none(nullptr, nullptr);
      run_piece(workers[0], item, output, none);
      commit(output);
      if (ticking) tick();
    }
    return;
  }

  SplitPool pool;
  const std::vector<Task*> roots = pool.queue_items(items);
  auto loop = [&pool, &run_piece](Worker& worker) {
    pool.work(worker, run_piece);
  };
  std::vector<std::thread> threads;
  threads.reserve(workers.size());
  for (Worker& w : workers) {
    if (!start_thread(threads, loop, std::ref(w))) break;
  }
  if (threads.empty()) {
    for (Task* task : roots) {
      Split<Item, Output> none(nullptr, nullptr);
      run_piece(workers[0], task->item, task->output, none);
      commit(task->output);
      task->item = Item{};
      task->output = Output{};
    }
    return;
  }
  const std::exception_ptr failure =
      pool.commit_in_order(roots, commit, tick, period);
  for (std::thread& t : threads) t.join();
  if (failure) std::rethrow_exception(failure);
}

template <class Item, class Output>
std::vector<typename SplitPool<Item, Output>::Task*>
SplitPool<Item, Output>::queue_items(std::vector<Item>& items) {
  std::vector<Task*> roots;
  for (Item& item : items) {
    std::unique_ptr<Task> t(new Task);
    t->item = std::move(item);
    roots.push_back(t.get());
    queue_.push_back(t.get());
    owned_.push_back(std::move(t));
  }
  return roots;
}

template <class Item, class Output>
template <class Worker, class Run>
void SplitPool<Item, Output>::work(Worker& worker, Run& run_piece) {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    while (queue_.empty() && !finished_ && !stop_.load()) {
      if (running_ == 0) {
        // Nothing waits and nothing runs that could still give a part.
        finished_ = true;
        wake_.notify_all();
        break;
      }
      ++idle_;
      hungry_.store(true, std::memory_order_relaxed);
      wake_.wait(guard);
      --idle_;
    }
    if (finished_ || stop_.load()) return;
    Task* task = queue_.front();
    queue_.pop_front();
    ++running_;
    hungry_.store(idle_ > 0 && queue_.empty(), std::memory_order_relaxed);
    guard.unlock();
    Split<Item, Output> split(this, task);
    std::exception_ptr failure;
    try {
      run_piece(worker, task->item, task->output, split);
    } catch (...) {
      failure = std::current_exception();
    }
    guard.lock();
    --running_;
    task->item = Item{};
    task->failure = failure;
    task->done = true;
    if (failure) stop_.store(true);
    if (queue_.empty() && running_ == 0) finished_ = true;
    wake_.notify_all();
  }
}

template <class Item, class Output>
template <class Commit, class Tick>
std::exception_ptr SplitPool<Item, Output>::commit_in_order(
    const std::vector<Task*>& roots, Commit& commit, Tick& tick,
    std::chrono::steady_clock::duration period) {
  const bool ticking = period > std::chrono::steady_clock::duration::zero();
  // A piece, then its gifts from the last given to the first.
  std::exception_ptr failure;
  std::vector<Task*> order(roots.rbegin(), roots.rend());
  std::unique_lock<std::mutex> guard(lock_);
  // The tick without the lock; false (the pool stopping) when it threw.
  const auto run_tick = [&]() {
    guard.unlock();
    try {
      tick();
    } catch (...) {
      failure = std::current_exception();
    }
    guard.lock();
    if (failure) stop_.store(true);
    return !failure;
  };
  while (!order.empty()) {
    Task* task = order.back();
    const auto ready = [&] { return task->done || stop_.load(); };
    if (!ticking) {
      wake_.wait(guard, ready);
    } else {
      while (!ready()) {
        wake_.wait_for(guard, period);
        if (!run_tick()) break;
      }
    }
    if (stop_.load()) break;
    order.pop_back();
    guard.unlock();
    try {
      commit(task->output);
    } catch (...) {
      failure = std::current_exception();
    }
    guard.lock();
    task->output = Output{};
    if (failure) {
      stop_.store(true);
      break;
    }
    if (ticking && !run_tick()) break;
    // A finished piece gives nothing more.
    for (Task* g : task->gifts) order.push_back(g);
  }
  if (stop_.load()) {
    wake_.notify_all();
    wake_.wait(guard, [&] { return running_ == 0; });
    while (!failure && !order.empty()) {
      Task* task = order.back();
      order.pop_back();
      if (task->failure) failure = task->failure;
      for (Task* g : task->gifts) order.push_back(g);
    }
  }
  finished_ = true;
  wake_.notify_all();
  return failure;
}

// run_splitting_pieces(workers, items, run, commit):
//   run(Worker&, Item& item, Output& out, Split<Item, Output>& split)
//   commit(Output& out)   on the calling thread, in output order
// One worker thread per entry of `workers` (with one entry: the calling
// thread). Item and Output must be default-constructible and movable.
template <class Item, class Output, class Worker, class Run, class Commit>
void run_splitting_pieces(std::vector<Worker>& workers,
                          std::vector<Item>& items, Run run, Commit commit) {
  SplitPool<Item, Output>::run(
      workers, items, run, commit, [] {},
      std::chrono::steady_clock::duration::zero());
}

// The same with tick() on the calling thread after every commit and at
// least once a `period` while it waits (see above).
template <class Item, class Output, class Worker, class Run, class Commit,
          class Tick>
void run_splitting_pieces(std::vector<Worker>& workers,
                          std::vector<Item>& items, Run run, Commit commit,
                          Tick tick,
                          std::chrono::steady_clock::duration period) {
  SplitPool<Item, Output>::run(workers, items, run, commit, tick, period);
}

}  // namespace brevanto
