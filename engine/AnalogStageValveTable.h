#pragma once

#include <array>
#include <cstdint>

// The valve model's transfer curves: plate voltage against grid voltage, one record per valve and load.
// Each record is a fixed layout of 32-bit fields followed by its curve, sampled at count evenly spaced
// inputs from low to high.
struct AnalogValveRecord
{
  static constexpr int kCount = 2001;

  float low;
  float high;
  float stepsPerUnit;
  int32_t count;
  float cornerHz;
  float data[kCount];

  // The curve at input v, interpolated linearly between neighbouring points and held at the ends.
  double Lookup(double v) const;
};

static_assert(sizeof(AnalogValveRecord) == 5 * 4 + AnalogValveRecord::kCount * 4,
              "the record layout has no padding");

struct AnalogValveTable
{
  static constexpr int kRecords = 24;

  std::array<AnalogValveRecord, kRecords> records;
  std::array<const AnalogValveRecord*, kRecords> index;
};

// The one table, built on first use (outside the audio path) and constant afterwards.
const AnalogValveTable& GetAnalogValveTable();
