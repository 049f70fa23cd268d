#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::platform
{

// One call that the plug-in or its framework made on a platform stand-in: the platform function's name
// and its arguments as text (UTF-8; strings whole, numbers in decimal, flags as 0 or 1).
struct PlatformCall
{
  std::string name;
  std::string argument;
  bool operator==(const PlatformCall&) const = default;
};

// A flag as the log writes it.
inline std::string FlagText(bool value)
{
  return value ? "1" : "0";
}

// A window, view or other handle as the log writes it: its address as a number, 0 for none.
inline std::string HandleText(const void* handle)
{
  return std::to_string(reinterpret_cast<uintptr_t>(handle));
}

// Someone playing the platform's side (a test, the editor harness) sees every call as it is made.
class ICallObserver
{
public:
  virtual ~ICallObserver() = default;
  virtual void OnPlatformCall(const PlatformCall& call) = 0;
};

// The calls made on one platform, in the order they were made. Main thread only, like the platforms.
class CallLog
{
public:
  void Record(std::string name, std::string argument = {})
  {
    calls.push_back({std::move(name), std::move(argument)});
    if (observer)
      observer->OnPlatformCall(calls.back());
  }

  const std::vector<PlatformCall>& Calls() const { return calls; }
  // The calls of that name, their arguments in order.
  std::vector<std::string> ArgumentsOf(const std::string& name) const
  {
    std::vector<std::string> arguments;
    for (const PlatformCall& call : calls)
      if (call.name == name)
        arguments.push_back(call.argument);
    return arguments;
  }
  std::vector<std::string> Names() const
  {
    std::vector<std::string> names;
    for (const PlatformCall& call : calls)
      names.push_back(call.name);
    return names;
  }
  void Clear() { calls.clear(); }

  // The observer sees every later call; nullptr stops it. The log keeps recording either way.
  void SetObserver(ICallObserver* o) { observer = o; }

private:
  std::vector<PlatformCall> calls;
  ICallObserver* observer = nullptr;
};

// The completions a platform delivers later, when its host returns to the message loop: run oldest first,
// together with any that they cause.
class DeferredCompletions
{
public:
  void Defer(std::function<void()> completion) { pending.push_back(std::move(completion)); }

  // Returns how many ran.
  int RunAll()
  {
    int count = 0;
    while (!pending.empty())
    {
      std::function<void()> completion = std::move(pending.front());
      pending.pop_front();
      completion();
      ++count;
    }
    return count;
  }

private:
  std::deque<std::function<void()>> pending;
};

} // namespace tarvik::platform
