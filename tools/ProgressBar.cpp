/*
 * Draws a 40-column bar on standard error, using carriage returns to overwrite one line, and
 * redraws only when the whole percentage changes. Finish blanks that line once something was
 * drawn. The destructor calls Finish, so the line is cleared when the bar goes away.
 */
#include "tools/ProgressBar.h"

#include <cstdio>
#include <unistd.h>

namespace
{
constexpr int kWidth = 40;
}

ProgressBar::ProgressBar(long long totalWork, long long shownFrom)
    : total(totalWork), shown(totalWork > shownFrom && isatty(STDERR_FILENO) != 0)
{
}

ProgressBar::~ProgressBar()
{
  Finish();
}

void ProgressBar::Finish()
{
  if (shown && lastPercent >= 0)
  {
    // The drawn text is 47 characters (brackets, 40 columns, a space, three digits and "%"); 48
    // spaces cover it.
    std::fprintf(stderr, "\r%*s\r", kWidth + 8, "");
    std::fflush(stderr);
  }
  shown = false;
}

void ProgressBar::Update(long long done)
{
  if (!shown || total <= 0)
    return;
  const int percent = static_cast<int>(done * 100 / total);
  if (percent == lastPercent)
    return;
  lastPercent = percent;
  const int filled = percent * kWidth / 100;
  std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################", kWidth - filled, "",
               percent);
  std::fflush(stderr);
}
