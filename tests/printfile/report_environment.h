// Test helper: the time zone and locale a report test runs under. The
// German locale (decimal comma, day names in German) is compiled once per
// build tree with localedef from the system's locale sources, so no locale
// needs to be installed system-wide.
#pragma once

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace vemra::testing {

inline constexpr const char* kGermanLocale = "de_DE.ISO-8859-1";

// Compiles the German locale into the build tree when it is not there yet,
// points LOCPATH at it, and reports whether it could be made.
inline bool GermanLocaleAvailable() {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(VEMRA_BINARY_DIR) / "test-locales";
  if (!fs::exists(folder / kGermanLocale)) {
    // Made beside the folder and renamed into place, so that test processes
    // running side by side never see half a locale.
    const fs::path partial = fs::path(VEMRA_BINARY_DIR) / ("test-locales." + std::to_string(::getpid()));
    fs::remove_all(partial);
    fs::create_directories(partial);
    const std::string command = "localedef -i de_DE -f ISO-8859-1 '" + (partial / kGermanLocale).string() +
                                "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    std::error_code ignored;
    if (status == 0) fs::rename(partial, folder, ignored);
    fs::remove_all(partial, ignored);
  }
  ::setenv("LOCPATH", folder.c_str(), 1);
  return fs::exists(folder / kGermanLocale);
}

// Sets TZ, the process locale and LANG/LC_ALL for one test and puts
// everything back afterwards.
class ReportEnvironment {
 public:
  ReportEnvironment(const char* zone, const char* locale) {
    ::setenv("TZ", zone, 1);
    ::tzset();
    if (locale != nullptr && GermanLocaleAvailable()) {
      ::setenv("LANG", locale, 1);
      ::setenv("LC_ALL", locale, 1);
      // The C library's locale only: the reports format through it. (A C++
      // locale by name would also work, but glibc keeps the search path it
      // builds from LOCPATH for it, which the leak checker reports.)
      applied_ = std::setlocale(LC_ALL, locale) != nullptr;
    }
  }
  ~ReportEnvironment() {
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LANG");
    ::unsetenv("LC_ALL");
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  bool applied() const { return applied_; }

 private:
  bool applied_ = false;
};

// A locale the report tests run under; nullptr stands for the C locale.
struct ReportLocale {
  const char* name;
  const char* locale;
  friend void PrintTo(const ReportLocale& l, std::ostream* out) { *out << l.name; }
};
inline const auto kReportLocales =
    ::testing::Values(ReportLocale{"CLocale", nullptr}, ReportLocale{"German", kGermanLocale});
inline std::string ReportLocaleName(const ::testing::TestParamInfo<ReportLocale>& info) { return info.param.name; }

// Whether the environment really runs under the locale asked for: the
// German one must write a decimal comma.
inline ::testing::AssertionResult LocaleInForce(const ReportEnvironment& environment, const ReportLocale& locale) {
  if (locale.locale == nullptr) return ::testing::AssertionSuccess();
  if (!environment.applied()) return ::testing::AssertionFailure() << locale.locale << " could not be set";
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", 1.5);
  if (std::string(text) != "1,5") return ::testing::AssertionFailure() << "printf wrote " << text;
  return ::testing::AssertionSuccess();
}

}  // namespace vemra::testing
