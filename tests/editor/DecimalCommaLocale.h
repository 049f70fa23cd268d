#pragma once

#include <clocale>
#include <cstdlib>
#include <locale>
#include <string>

// Switches the process (C and C++ locales) to a locale whose decimal point is a comma, as some hosts do,
// for the life of the object. Active() is false when the machine has no such locale; tests skip then.
// The build generates one into TARVIK_TEST_LOCALE_DIR when the system's locale sources are installed.
class DecimalCommaLocale
{
public:
  DecimalCommaLocale()
  {
#if defined(TARVIK_TEST_LOCALE_DIR)
    setenv("LOCPATH", TARVIK_TEST_LOCALE_DIR, 1);
#endif
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"})
    {
      if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point == std::string(","))
      {
        try
        {
          previousGlobal = std::locale::global(std::locale(name));
        }
        catch (const std::runtime_error&)
        {
        }
        active = true;
        return;
      }
    }
    std::setlocale(LC_ALL, "C");
  }

  ~DecimalCommaLocale()
  {
    std::setlocale(LC_ALL, "C");
    std::locale::global(previousGlobal);
  }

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
