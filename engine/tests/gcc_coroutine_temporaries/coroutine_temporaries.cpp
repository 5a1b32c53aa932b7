// Built by GCC alone (check.sh): which temporaries of a `co_await` operand GCC 12 destroys
// twice. Every form runs in a process of its own, `coroutine_temporaries <form>`; the process
// ends with 0 when every object was made, used and destroyed once, and AddressSanitizer ends it
// otherwise. `coroutine_temporaries --list` prints each form, whether it follows the coroutine
// rule of engine/async.h ("named") or not ("temporary"), and what GCC 12.2 does with it
// ("clean" or "faulty").
#include <coroutine>
#include <cstdio>
#include <deque>
#include <exception>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

std::deque<std::coroutine_handle<>> readyToResume;
std::set<const void *> liveObjects;
int faults = 0;

void fault(const char *what) {
  std::printf("fault: %s\n", what);
  ++faults;
}

// A value that knows whether it is alive; its string frees memory, so a second destruction is
// a double free under AddressSanitizer even where the set misses it.
struct Tracked {
  std::string text;
  explicit Tracked(std::string t) : text(std::move(t)) { liveObjects.insert(this); }
  Tracked(const Tracked &other) : text(other.text) { liveObjects.insert(this); }
  ~Tracked() {
    if (liveObjects.erase(this) == 0) {
      fault("destroyed twice");
    }
  }
  void use() const {
    if (liveObjects.count(this) == 0) {
      fault("used after its destruction");
    }
  }
};

// The smallest task that suspends and passes failures on to its awaiter.
struct Task {
  struct promise_type {
    std::coroutine_handle<> awaiter;
    std::exception_ptr failure;
    Task get_return_object() {
      return Task{std::coroutine_handle<promise_type>::from_promise(*this)};
    }
    std::suspend_never initial_suspend() noexcept { return {}; }
    struct ResumeAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> self) noexcept {
        std::coroutine_handle<> next = self.promise().awaiter;
        return next ? next : std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    ResumeAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { failure = std::current_exception(); }
  };
  std::coroutine_handle<promise_type> handle;
  explicit Task(std::coroutine_handle<promise_type> h) : handle(h) {}
  Task(Task &&other) noexcept : handle(std::exchange(other.handle, {})) {}
  ~Task() {
    if (handle) {
      handle.destroy();
    }
  }
  bool await_ready() { return handle.done(); }
  void await_suspend(std::coroutine_handle<> awaiter) { handle.promise().awaiter = awaiter; }
  void await_resume() {
    if (handle.promise().failure) {
      std::rethrow_exception(handle.promise().failure);
    }
  }
};

// Suspends until main resumes it, as a later turn of an event loop would.
struct NextTurn {
  bool await_ready() { return false; }
  void await_suspend(std::coroutine_handle<> h) { readyToResume.push_back(h); }
  void await_resume() {}
};

// An aggregate awaiter that reads what it holds after it was resumed.
struct HoldingAwaiter {
  Tracked held;
  bool await_ready() { return false; }
  void await_suspend(std::coroutine_handle<> h) { readyToResume.push_back(h); }
  std::string await_resume() {
    held.use();
    return held.text;
  }
};

HoldingAwaiter makeAwaiter(std::string text) { return HoldingAwaiter{Tracked{std::move(text)}}; }

template <typename F> Task runLater(F work) {
  co_await NextTurn{};
  work();
}

Task useLater(Tracked value) {
  co_await NextTurn{};
  value.use();
}

Task failLater(Tracked value) {
  co_await NextTurn{};
  value.use();
  throw std::runtime_error("failed");
}

Task calledLambdaTemporary(int &finished) {
  Tracked captured{"capture"};
  co_await [captured]() -> Task {
    co_await NextTurn{};
    captured.use();
  }();
  ++finished;
}

Task calledNamedLambda(int &finished) {
  Tracked captured{"capture"};
  auto body = [captured]() -> Task {
    co_await NextTurn{};
    captured.use();
  };
  co_await body();
  ++finished;
}

Task lambdaTemporaryArgument(int &finished) {
  Tracked captured{"capture"};
  co_await runLater([captured] { captured.use(); });
  ++finished;
}

Task namedTaskFromLambda(int &finished) {
  Tracked captured{"capture"};
  Task later = runLater([captured] { captured.use(); });
  co_await later;
  ++finished;
}

Task bracedAwaiterTemporary(int &finished) {
  if (co_await HoldingAwaiter{Tracked{"held"}} == "held") {
    ++finished;
  }
}

Task namedBracedAwaiter(int &finished) {
  HoldingAwaiter awaiter{Tracked{"held"}};
  if (co_await awaiter == "held") {
    ++finished;
  }
}

Task returnedAwaiterInInitializer(int &finished) {
  const std::string text = co_await makeAwaiter("held");
  if (text == "held") {
    ++finished;
  }
}

Task returnedAwaiterInCondition(int &finished) {
  if (co_await makeAwaiter("held") == "held") {
    ++finished;
  }
}

Task namedReturnedAwaiterInCondition(int &finished) {
  HoldingAwaiter awaiter = makeAwaiter("held");
  if (co_await awaiter == "held") {
    ++finished;
  }
}

Task constructedArgument(int &finished) {
  co_await useLater(Tracked{"argument"});
  ++finished;
}

Task failingCallWithConstructedArgument(int &finished) {
  try {
    co_await failLater(Tracked{"argument"});
  } catch (const std::runtime_error &) {
    ++finished;
  }
}

// `named`: the form the rule asks for (what is awaited is a named local). `faultsWithGcc12`: what
// GCC 12.2 does with it. A temporary is not always destroyed twice, but which contexts fault is
// GCC's detail, so the rule names every temporary.
struct Form {
  bool named;
  bool faultsWithGcc12;
  Task (*run)(int &finished);
};

const std::map<std::string, Form> &forms() {
  static const std::map<std::string, Form> table{
      {"called-lambda-temporary", {false, true, calledLambdaTemporary}},
      {"lambda-temporary-argument", {false, true, lambdaTemporaryArgument}},
      {"braced-awaiter-temporary", {false, true, bracedAwaiterTemporary}},
      {"returned-awaiter-in-condition", {false, true, returnedAwaiterInCondition}},
      {"returned-awaiter-in-initializer", {false, false, returnedAwaiterInInitializer}},
      {"constructed-argument", {false, false, constructedArgument}},
      {"failing-call-with-constructed-argument", {false, false, failingCallWithConstructedArgument}},
      {"called-named-lambda", {true, false, calledNamedLambda}},
      {"named-task-from-lambda", {true, false, namedTaskFromLambda}},
      {"named-braced-awaiter", {true, false, namedBracedAwaiter}},
      {"named-returned-awaiter-in-condition", {true, false, namedReturnedAwaiterInCondition}},
  };
  return table;
}

} // namespace

int main(int argc, char **argv) {
  const std::string which = argc > 1 ? argv[1] : "";
  if (which == "--list") {
    for (const auto &[name, form] : forms()) {
      std::printf("%s %s %s\n", name.c_str(), form.named ? "named" : "temporary",
                  form.faultsWithGcc12 ? "faulty" : "clean");
    }
    return 0;
  }
  const auto form = forms().find(which);
  if (form == forms().end()) {
    std::fprintf(stderr, "usage: %s --list | <form>\n", argv[0]);
    return 2;
  }
  int finished = 0;
  {
    Task task = form->second.run(finished);
    while (!readyToResume.empty()) {
      std::coroutine_handle<> next = readyToResume.front();
      readyToResume.pop_front();
      next.resume();
    }
  }
  if (finished != 1) {
    fault("the coroutine did not finish");
  }
  if (!liveObjects.empty()) {
    fault("objects were never destroyed");
  }
  return faults == 0 ? 0 : 1;
}
