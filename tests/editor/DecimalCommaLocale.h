#pragma once

#include <locale>
#include <string>

// Switches the process (C and C++ locales) to a locale whose decimal point is a comma, as some hosts do,
// for the life of the object. Active() is false when the machine has no such locale; tests skip then.
// The build generates one into TARVIK_TEST_LOCALE_DIR when the system's locale sources are installed.
class DecimalCommaLocale
{
public:
  DecimalCommaLocale();
  ~DecimalCommaLocale();
  DecimalCommaLocale(const DecimalCommaLocale&) = delete;
  DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

  bool Active() const { return active; }

private:
  bool active = false;
  std::locale previousGlobal = std::locale::classic();
};

#define TARVIK_REQUIRE_DECIMAL_COMMA(locale)                                                                   \
  do                                                                                                           \
  {                                                                                                            \
    if (!(locale).Active())                                                                                    \
      GTEST_SKIP() << "no decimal-comma locale on this machine";                                               \
  } while (0)
