#pragma once

// A progress bar on standard error, shown only when standard error is a terminal and the work is long
// enough to wait for; it goes when the work ends, or at the latest when the bar is destroyed.
class ProgressBar
{
public:
  // total and shownFrom in the same unit (frames); the bar shows when total exceeds shownFrom.
  ProgressBar(long long total, long long shownFrom);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void Update(long long done);
  // Takes the bar off the screen, so that what is printed next starts a clean line.
  void Finish();

private:
  long long total;
  bool shown;
  int lastPercent = -1;
};
