#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A first-in first-out queue whose storage is allocated at construction or by Reserve, never by the other
// operations. Pushing onto a full queue drops the oldest entry, so the queue can be fed on the audio thread
// without ever allocating.
template <typename T> class BoundedFifo
{
public:
  explicit BoundedFifo(std::size_t entries) : storage(entries), capacity(entries) {}

  // How many entries it keeps before it drops the oldest.
  std::size_t Capacity() const { return capacity; }
  // The largest capacity Restart can give it without allocating.
  std::size_t Room() const { return storage.size(); }
  std::size_t Size() const { return count; }
  bool Empty() const { return count == 0; }
  bool Full() const { return count == capacity; }

  // Set-up: room for at least n entries. Allocates only when it needs more room, and then empties the
  // queue; the capacity stays.
  void Reserve(std::size_t n)
  {
    if (n <= storage.size())
    {
      return;
    }
    storage.assign(n, T{});
    Clear();
  }

  // Empties the queue and gives it a new capacity, at most its room. Never allocates.
  void Restart(std::size_t newCapacity)
  {
    capacity = newCapacity < storage.size() ? newCapacity : storage.size();
    Clear();
  }

  // Entries pushed since construction or the last Clear, including those dropped since; lets an
  // observer that copied the queue earlier pick up only what is new.
  std::uint64_t PushCount() const { return pushCount; }

  // Entry i in age order: 0 is the oldest, Size() - 1 the newest.
  const T& operator[](std::size_t i) const { return storage[Wrap(head + i)]; }

  void Clear()
  {
    head = 0;
    count = 0;
    pushCount = 0;
  }

  void PushBack(const T& value)
  {
    if (capacity == 0)
    {
      return;
    }
    ++pushCount;
    if (Full())
    {
      storage[head] = value;
      head = Wrap(head + 1);
      return;
    }
    storage[Wrap(head + count)] = value;
    ++count;
  }

  // Removes and returns the oldest entry; an empty queue gives a value-initialised T.
  T PopFront()
  {
    if (count == 0)
    {
      return T{};
    }
    const T oldest = storage[head];
    head = Wrap(head + 1);
    --count;
    return oldest;
  }

  // Replaces the contents of out with the entries, oldest first.
  void CopyTo(std::vector<T>& out) const
  {
    out.clear();
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
    {
      out.push_back((*this)[i]);
    }
  }

private:
  // Indices stay below twice the capacity, so one subtraction brings them back into range.
  std::size_t Wrap(std::size_t index) const { return index >= capacity ? index - capacity : index; }

  std::vector<T> storage;
  std::size_t capacity;
  std::size_t head = 0;
  std::size_t count = 0;
  std::uint64_t pushCount = 0;
};
