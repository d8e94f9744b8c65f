// How this project's hosts read a date text as a number, the answer to a
// module's Date2Int: "Apr 25 2006" becomes 20060425; any other text a
// non-zero number of its own, the same for the same text.
#pragma once

#include <cstdio>
#include <cstring>

inline int DateInt(const char* date) {
  if (date == nullptr) return 1;
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr",
                                        "May", "Jun", "Jul", "Aug",
                                        "Sep", "Oct", "Nov", "Dec"};
  char month[4] = "";
  int day = 0, year = 0;
  if (std::sscanf(date, "%3s %d %d", month, &day, &year) == 3 && day >= 1 &&
      day <= 31 && year >= 1 && year <= 9999) {
    for (int m = 0; m < 12; ++m) {
      if (std::strcmp(month, kMonths[m]) == 0) {
        return year * 10000 + (m + 1) * 100 + day;
      }
    }
  }
  int checksum = 0;
  for (const char* c = date; *c != '\0'; ++c) {
    checksum = (checksum * 31 + static_cast<unsigned char>(*c)) % 1000000;
  }
  return checksum == 0 ? 1 : checksum;
}
