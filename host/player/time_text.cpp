#include "host/player/time_text.hpp"

#include <cstdio>

namespace player {
namespace {

constexpr std::uint64_t kSecondNs = 1'000'000'000ULL;

// Plain decimal digits, at most `maxDigits` of them, nothing else.
std::optional<std::uint64_t> digits(std::string_view s, std::size_t maxDigits) {
  if (s.empty() || s.size() > maxDigits) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + std::uint64_t(c - '0');
  }
  return v;
}

// "35", "35.7", "35.", ".5": seconds with up to nine decimals, as nanoseconds.
std::optional<std::uint64_t> seconds(std::string_view s) {
  const auto dot = s.find('.');
  const std::string_view whole = s.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? "" : s.substr(dot + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  std::uint64_t ns = 0;
  if (!whole.empty()) {
    const auto w = digits(whole, 6);
    if (!w) return std::nullopt;
    ns = *w * kSecondNs;
  }
  if (!fraction.empty()) {
    const auto f = digits(fraction, 9);
    if (!f) return std::nullopt;
    std::uint64_t scale = 1;
    for (std::size_t i = fraction.size(); i < 9; ++i) scale *= 10;
    ns += *f * scale;
  }
  return ns;
}

// "1m2s", "35.7s", "2m", "1h2m3s": hours, minutes and seconds, each with its letter, in that
// order, as YouTube writes a moment; only the seconds carry decimals, and after a larger part a
// smaller one is below 60.
std::optional<std::uint64_t> lettered(std::string_view s) {
  std::uint64_t ns = 0;
  int rank = 0;  // of the last part: 1 hours, 2 minutes, 3 seconds
  while (!s.empty()) {
    const auto letter = s.find_first_not_of("0123456789.");
    if (letter == std::string_view::npos) return std::nullopt;  // a number without its letter
    const std::string_view number = s.substr(0, letter);
    const char unit = s[letter];
    const int next = unit == 'h' ? 1 : unit == 'm' ? 2 : unit == 's' ? 3 : 0;
    if (next <= rank) return std::nullopt;
    if (next == 3) {
      const auto v = seconds(number);
      if (!v || (rank > 0 && *v >= 60 * kSecondNs)) return std::nullopt;
      ns += *v;
    } else {
      const auto v = digits(number, 4);
      if (!v || (rank > 0 && *v >= 60)) return std::nullopt;
      ns += *v * (next == 1 ? 3600 : 60) * kSecondNs;
    }
    rank = next;
    s.remove_prefix(letter + 1);
  }
  if (rank == 0) return std::nullopt;
  return ns;
}

}  // namespace

std::string formatTime(std::uint64_t ns) {
  const std::uint64_t hundredths = (ns + 5'000'000ULL) / 10'000'000ULL;
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu.%02llu",
                static_cast<unsigned long long>(hundredths / 6000),
                static_cast<unsigned long long>(hundredths / 100 % 60),
                static_cast<unsigned long long>(hundredths % 100));
  return text;
}

// A record's time in hundredths is 100k/70, whose fraction is a multiple of 1/7 and so never
// within the nanosecond of rounding down of a half: the nearest hundredth of the period's start
// in whole nanoseconds is that of the exact time.
std::string timeOf(std::uint32_t record) {
  return formatTime(periodStartNs(record));
}

std::string showLength() {
  return formatTime(kShowLengthNs);
}

std::optional<Moment> parseMoment(std::string_view text) {
  if (!text.empty() && (text.back() == 'h' || text.back() == 'm' || text.back() == 's')) {
    const auto ns = lettered(text);
    if (!ns) return std::nullopt;
    return Moment{std::nullopt, *ns};
  }
  if (!text.empty() && (text[0] == 'r' || text[0] == 'R')) {
    const auto n = digits(text.substr(1), 9);
    if (!n) return std::nullopt;
    return Moment{std::uint32_t(*n), 0};
  }
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) {
    const auto ns = seconds(text);
    if (!ns) return std::nullopt;
    return Moment{std::nullopt, *ns};
  }
  const auto minutes = digits(text.substr(0, colon), 4);
  const std::string_view rest = text.substr(colon + 1);
  // The seconds of "m:ss" are two digits, below 60, then any decimals.
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  if (!minutes || rest.size() < 2 || !isDigit(rest[0]) || !isDigit(rest[1]) ||
      (rest.size() > 2 && rest[2] != '.'))
    return std::nullopt;
  const auto ns = seconds(rest);
  if (!ns || *ns >= 60 * kSecondNs) return std::nullopt;
  return Moment{std::nullopt, *minutes * 60 * kSecondNs + *ns};
}

std::uint64_t startPeriodOf(const Moment& m) {
  if (m.record) return *m.record;
  return m.ns * show::kRetracesPerSecond / kSecondNs;
}

std::uint64_t endPeriodOf(const Moment& m) {
  if (m.record) return *m.record;
  const std::uint64_t period = (m.ns * show::kRetracesPerSecond + kSecondNs - 1) / kSecondNs;
  // The closing delay ends within its last period: a time up to its very end ends the show.
  if (period > kShowPeriods && m.ns <= kShowLengthNs) return kShowPeriods;
  return period;
}

std::string startTimeOf(std::uint64_t period) {
  // The hundredths h with h / 100 >= period / 70, the least of them.
  const std::uint64_t hundredths =
      (period * 100 + show::kRetracesPerSecond - 1) / show::kRetracesPerSecond;
  return formatTime(hundredths * 10'000'000ULL);
}

}  // namespace player
