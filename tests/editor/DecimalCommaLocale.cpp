#include "DecimalCommaLocale.h"

#include <clocale>
#include <cstdlib>
#include <stdexcept>

DecimalCommaLocale::DecimalCommaLocale()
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

DecimalCommaLocale::~DecimalCommaLocale()
{
  std::setlocale(LC_ALL, "C");
  std::locale::global(previousGlobal);
}

// The C library keeps the search path of a locale loaded through LOCPATH for the life of the process.
// The name is matched as a substring: gcc's runtime names the frame __argz_add_sep, clang's argz_add_sep.
extern "C" const char* __lsan_default_suppressions()
{
  return "leak:argz_add_sep\n";
}
