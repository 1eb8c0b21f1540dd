#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kestrum {

class AppShell;
class Node;
class TextBox;

// The unread badge on the notification button and the three stored counters behind it:
// "notification" (the total the user has seen), "total_notification" (the latest total
// that differed from it) and "unread" (their difference, the number on the badge). The
// badge's opacity is its only state: 1 up, 0 down.
class UnreadBadge {
 public:
  static constexpr std::string_view kSeen = "notification";
  static constexpr std::string_view kTotal = "total_notification";
  static constexpr std::string_view kUnread = "unread";

  enum class Outcome {
    kUnchanged,  // the total equals the seen one, or is no number
    kRaised,
    kBelowSeen,  // counters stored, no badge: fewer notifications than were seen
  };

  UnreadBadge(AppShell& shell, Node& badge, TextBox& count)
      : shell_(shell), badge_(badge), count_(count) {}

  // A check's answer with something to show, `numbers` its total as received. A total that
  // differs from the seen one, compared as text, is stored with its difference, and the
  // badge comes up with that difference unless it is negative.
  Outcome apply(const std::optional<std::string>& numbers);
  // The page was shown: a badge that is up goes down and the seen total becomes the total
  // it stood for.
  void mark_read();
  bool up() const;

 private:
  AppShell& shell_;
  Node& badge_;
  TextBox& count_;
};

}  // namespace kestrum
