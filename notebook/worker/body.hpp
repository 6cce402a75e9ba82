// The synchronization worker's thread body: sync passes over one section, one after another, woken by
// the section owner's requests, by its owners and by its interval, telling the section what each pass
// found.
//
// The loop, in order at each turn: leave when stopped; while offline (and no pass is asked for now) drop
// the storage and wait for a wake-up; let recorded requests settle; clear the pending request; make the
// storage when there is none; after a successful pass test whether the section is idle before running a
// full one (an idle section's grown file is rewritten whole then, sync/rewrite.hpp); run the pass; record the observation, send the events, call the notifier; then wait as the
// pass's outcome says:
//
//   outcome                                          retries    storage   then
//   success, Published                               reset      kept      at once (a queue of batches
//                                                                          goes out back to back)
//   success, nothing to publish                      reset      kept      wait: wake-ups only when slow
//                                                                          polling, else the interval
//   success, another state                           -          kept      the interval
//   Io WouldBlock (another pass holds the section)   -          kept      the interval
//   RemoteIo WouldBlock or ResourceBusy              -          kept      the interval
//   RemoteIo of another kind                         -          dropped   the interval
//   Remote, nothing written, WouldBlock or
//     ResourceBusy (the file changed, or is locked)  +1         kept      back-off, pass-now kept
//   Remote otherwise                                 -          dropped   the interval
//   any other failure                                -          dropped   the thread ends with it
//
// Every wait but the back-off clears the pass-now flag first. The back-off is cut short only by a stop.
// The worker never ends for failures of its storage: a share worker whose storage was dropped reconnects
// at its next pass. It ends for failures of the cache, the store or the section owner, which a later
// pass would meet again.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "notebook/errors/notebook_error.hpp"
#include "notebook/local/storage.hpp"
#include "notebook/owner/owner.hpp"
#include "notebook/owner/signal.hpp"
#include "notebook/worker/hooks.hpp"

namespace notebook {

// How a worker gets its storage, again after it dropped it (for a share: a new connection).
using StorageSource = std::function<IoResult<std::unique_ptr<SectionStorage>>()>;

struct WorkerRun {
  SectionCache cache;
  StorageSource storage;
  SyncHooks hooks;
  std::chrono::steady_clock::duration interval;
  std::shared_ptr<WorkerShared> shared;
  WakeReceiver wake;
};

// Success when the worker left because it was stopped; otherwise the failure that ended it.
NotebookResult<void> sync_worker_body(WorkerRun run);

}  // namespace notebook
