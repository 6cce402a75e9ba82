// Quillmere's entry point: the command line read into a start request, the single-instance socket
// claimed when the notebook library is to be shown, the event loop built on Wayland or X11, the replay
// script started when QUILLMERE_REPLAY names one, and the loop run with the application handler. A
// staged update the user chose to restart into is handed to a second copy of the program at exit; that
// copy ("--finish-update" first) installs it and does nothing else.
// Exit status: 0, also after handing the paths to a running instance; 1 after "Error: " and the
// failure on standard error.
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "notebook/notebook.hpp"
#include "quillmere/app/application.hpp"
#include "quillmere/app/services/jobs/print_job.hpp"
#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/services/update/install.hpp"
#include "quillmere/app/services/update/update_loop.hpp"
#include "quillmere/app/services/update/update_state.hpp"
#include "quillmere/desktop/app_menu.hpp"
#include "quillmere/desktop/desktop_start.hpp"
#include "quillmere/desktop/print_portal.hpp"
#include "quillmere/start/command_line.hpp"
#include "quillmere/start/environment.hpp"
#include "quillmere/start/instance_socket.hpp"
#include "quillmere/start/replay.hpp"
#include "quillmere/window/event_loop.hpp"

// The window library starts D-Bus, whose library keeps a buffer it never frees; the leak check of the
// sanitizer build is told so here, where the program comes in.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libgstreamer-1.0.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:/gstreamer-1.0/\n";
}
// The software GL driver's dynamic thread-local blocks sometimes sit where the sanitizer runtime guesses
// at a header of an old C library and reads a size from it; the leak check then crashes at exit. Its
// blocks are left out of the leak check's roots instead (the driver's own, not ours).
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

namespace {

// How long the program waits at exit for the notebooks' threads to end.
constexpr std::chrono::seconds kThreadsAtExit{10};
constexpr std::chrono::seconds kStalePrints{3600};

int fail(const std::string& diagnostic) {
  std::fprintf(stderr, "Error: %s\n", diagnostic.c_str());
  return 1;
}

int fail(const quillmere::StartFailure& failure) { return fail(quillmere::diagnostic(failure)); }

// SIGTERM and SIGINT end the program as the window's close button does, so that the last edit is queued
// and given its time to be published: they are blocked in every thread, and one thread waits for them
// and posts a quit.
void block_termination_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void quit_on_termination_signals(const quillmere::EventProxy& proxy) {
  std::thread([proxy] {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    for (;;) {
      int received = 0;
      if (sigwait(&signals, &received) != 0) continue;
      if (!proxy.post(quillmere::user_event::Quit{.ask = false})) return;
    }
  }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quillmere;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  auto parsed = parse_command_line(arguments, process_env);
  if (!parsed) return fail(parsed.error());
  CommandLine& command = *parsed;
  if (command.finish_update) {
    const std::optional<std::vector<std::uint8_t>> key = decode_hex(built_in_release_key_text());
    if (!key) return fail(std::string(kReleaseKeyNotHex));
    FinishUpdateInputs inputs;
    inputs.key = *key;
    inputs.installed = parse_release_version(build_version_text());
    auto finished = finish_update(command.finish_arguments, inputs);
    return finished ? 0 : fail(finished.error());
  }

  // Only a start that shows the notebook library, and takes no snapshots, is the one running instance.
  std::optional<InstanceListener> listener;
  if (std::holds_alternative<NotebookListStart>(command.start) && !command.screenshot_prefix) {
    InstanceClaim claim = claim_instance_socket(command.cache_dir, command.open_paths);
    if (!claim.running_instance) return 0;
    listener = std::move(claim.listener);
    // PDFs a crashed run left behind; an hour's grace spares those a viewer another start opened reads.
    if (auto swept = remove_stale_print_files(print_folder(command.cache_dir), kStalePrints); !swept)
      std::fprintf(stderr, "%s\n", swept.error().c_str());
  }

  block_termination_signals();  // before any thread starts, so that every thread inherits it
  auto backend = choose_backend(process_env);
  if (!backend) return fail(backend.error());
  auto loop = EventLoop::start(*backend, std::string(kAppId));
  if (!loop) return fail(loop.error());
  EventProxy proxy(loop->waker());
  quit_on_termination_signals(proxy);
  // The desktop's appearance changes and KWin's reloads reach the loop as events of their own.
  DesktopListeners desktop = start_desktop_listeners(
      loop->backend() == Backend::Wayland, [proxy] { return proxy.post(user_event::AppearanceChanged{}); },
      [proxy] { return proxy.post(user_event::FrameChanged{}); });

  if (auto listening = start_instance_listener(std::move(listener), [proxy](std::vector<std::string> paths,
                                                                             InstanceAnswer answer) {
        return proxy.post(user_event::OpenPaths{std::move(paths), std::move(answer)});
      });
      !listening)
    return fail(listening.error());

  if (const auto script = process_env("QUILLMERE_REPLAY")) {
    std::ifstream in(*script, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return fail("Couldn't read the replay script " + *script);
    if (!in.is_open()) return fail("Couldn't read the replay script " + *script);
    auto started = start_replay(text, [proxy](ReplayPost post) { return proxy.post(user_event::Replay{std::move(post)}); });
    if (!started) return fail(started.error());
  }

  set_automatic_checks(shared_update_state(), !command.settings.manual_updates);

  AppHandler handler;
  handler.loop = &*loop;
  handler.proxy = proxy;
  handler.launch = LaunchBundle{std::move(command.settings), command.cache_dir, std::move(command.substitute_fonts),
                                desktop.adwaita_frame};
  handler.start = std::move(command.start);
  // Snapshots never write the settings back.
  if (!command.screenshot_prefix) handler.settings_path = command.settings_path;
  for (const std::filesystem::path& path : command.open_paths) handler.open_paths.push_back(path.string());
  handler.screenshot_prefix = command.screenshot_prefix;
  run_event_loop(handler);
  shutdown_desktop_helpers(desktop);
  // PDFs a viewer was started for are not needed past the program (they may hold protected pages).
  remove_print_files_left();
  const std::optional<std::string> staged =
      handler.state ? staged_update_path(shared_update_state(), handler.state->sync.restart_requested) : std::nullopt;
  handler.state.reset();
  if (staged) {
    if (auto launched = launch_update_installer(*staged, arguments, build_version_text()); !launched)
      handler.failure = launched.error();
  }
  const int status = handler.failure ? fail(*handler.failure) : 0;
  // The notebooks' threads publish and close what the window let go; one still running while the statics
  // are destroyed would read freed memory, so the program waits for them, and past the wait skips the
  // statics' destructors.
  if (!notebook::wait_for_spawned_threads(kThreadsAtExit)) {
    std::fputs("Background work was still running at exit\n", stderr);
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}
