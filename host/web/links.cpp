/*
 * Reads the text after '#' into a record or a problem, and writes such text for a record or a
 * clock time. readLink checks the two-character prefix, undoes the percent-escapes, has
 * host::parseMoment read the value and then checks its range; readLinkJson wraps that answer for
 * the page. In the other direction linkToMoment falls back on linkTo outside the closing delay.
 */
#include "host/web/links.hpp"

#include <algorithm>
#include <cstdio>

#include "host/common/clip.hpp"
#include "show/timeline.hpp"

namespace web {
namespace {

constexpr const char* kForms =
    "write a time like #t=35.7, #t=0:35.71 or #t=1m2s, or a record like #r=2500";

// At most this much of a fragment is quoted back.
constexpr std::size_t kQuotedChars = 40;

// Gives nothing at the first broken escape, so a value is never half decoded. A '+' stays a '+'.
std::optional<std::string> percentDecoded(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    const auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    // Both digits must be there: "%4" has size 2 and fails at i = 0, since 2 >= 2, while "%41" has
    // size 3 and goes on to give 'A'.
    if (i + 2 >= s.size()) return std::nullopt;
    const int hi = hex(s[i + 1]);
    const int lo = hex(s[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    // Skips the two digits; the loop's own step passes the '%'.
    i += 2;
  }
  return out;
}

// The link as the page shows it back: '#' and the fragment, cut short if long.
std::string quoted(std::string_view fragment) {
  std::string text = "\"#" + std::string(fragment.substr(0, kQuotedChars));
  if (fragment.size() > kQuotedChars) text += "…";
  return text + "\"";
}

LinkReading problem(std::string text) {
  return LinkReading{std::nullopt, std::move(text)};
}

}  // namespace

LinkReading readLink(std::string_view fragment) {
  if (fragment.empty()) return {};
  // A fragment of one character gives a shorter kind that matches neither prefix, so the substr(2)
  // below is reached only with at least two characters.
  const std::string_view kind = fragment.substr(0, 2);
  if (kind != "t=" && kind != "r=")
    return problem("The link " + quoted(fragment) + " names no moment of the show: " + kForms +
                   ".");
  const auto value = percentDecoded(fragment.substr(2));
  if (!value)
    return problem("The link " + quoted(fragment) + " has a broken %-escape: " + kForms + ".");
  if (kind == "r=") {
    // The added "r" gives parseMoment its record form, so "#r=2500" is read as "r2500".
    const auto m = host::parseMoment("r" + *value);
    if (!m || value->empty())
      return problem("The link's record " + quoted(fragment) + " is not a record number: write " +
                     "a whole number from 0 to " + std::to_string(show::kFinalRecord) +
                     ", like #r=2500.");
    // The final record itself is still a valid link.
    if (*m->record > show::kFinalRecord)
      return problem("The link's record " + quoted(fragment) +
                     " is past the show's final record, " + std::to_string(show::kFinalRecord) +
                     ".");
    return LinkReading{*m->record, {}};
  }
  const auto m = host::parseMoment(*value);
  if (!m)
    return problem("The link's time " + quoted(fragment) +
                   " is not a moment of the show: " + kForms + ".");
  if (m->record && *m->record > show::kFinalRecord)
    return problem("The link's time " + quoted(fragment) + " is past the show's final record, " +
                   std::to_string(show::kFinalRecord) + ".");
  // The length as the page and the program print it, 1:08.09, is a time of the show too, though
  // a little past its last nanosecond.
  const std::uint64_t printedLengthNs = (host::kShowLengthNs + 5'000'000) / 10'000'000 * 10'000'000;
  // A length of 68.089557 s rounds to 68.09 s, so the printed 1:08.09 is let through. The max
  // keeps the exact length valid too when rounding goes down.
  if (!m->record && m->ns > std::max(host::kShowLengthNs, printedLengthNs))
    return problem("The link's time " + quoted(fragment) +
                   " is past the end of the show, which is " +
                   host::formatTime(host::kShowLengthNs) + " long.");
  // A moment in the closing delay shows its picture, the final record, with that much of the
  // delay gone.
  const std::uint64_t period = host::startPeriodOf(*m);
  LinkReading reading{
      static_cast<std::uint32_t>(std::min<std::uint64_t>(period, show::kFinalRecord)), {}};
  // Exactly at the delay's start the clock stays 0 and the link opens as a plain record. The min
  // brings a printed length just past the end back to the real one.
  if (!m->record && m->ns > show::kClosingDelayStartNs)
    reading.delayClockNs = std::min(m->ns, host::kShowLengthNs);
  return reading;
}

std::string linkToMoment(std::uint32_t record, std::uint64_t clockNs) {
  // Both must hold for a clock time to be written: the final record is up and the clock is past
  // the delay's start.
  if (record < show::kFinalRecord || clockNs <= show::kClosingDelayStartNs) return linkTo(record);
  return "t=" + host::formatTime(std::min(clockNs, host::kShowLengthNs));
}

std::string linkTo(std::uint32_t record) {
  return "t=" + host::startTimeOf(record);
}

std::string readLinkJson(std::string_view fragment) {
  const LinkReading reading = readLink(fragment);
  if (reading.record && reading.delayClockNs > 0) {
    char clock[64];
    // Whole milliseconds, then the remaining nanoseconds padded to six digits: 63400000000 ns
    // gives 63400.000000, with no rounding through a double.
    std::snprintf(clock, sizeof clock, "%llu.%06llu",
                  static_cast<unsigned long long>(reading.delayClockNs / 1'000'000),
                  static_cast<unsigned long long>(reading.delayClockNs % 1'000'000));
    return "{\"record\":" + std::to_string(*reading.record) + ",\"clockMs\":" + clock + "}";
  }
  if (reading.record) return "{\"record\":" + std::to_string(*reading.record) + "}";
  if (reading.problem.empty()) return "{}";
  std::string out = "{\"problem\":\"";
  for (const char c : reading.problem) {
    // Unsigned, so that the bytes of a UTF-8 character such as the ellipsis are not negative and
    // taken for control characters; they pass through unchanged.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out + "\"}";
}

}  // namespace web
