#pragma once
#include <memory>
#include <string>

#include "platform/display/container.h"
#include "platform/loop.h"
#include "platform/one_shot_timer.h"
#include "platform/weak.h"

namespace kestrum {

class Button;
class HttpClient;
class Loop;
class DebugLog;
class Shape;
class TapRule;
class TextBox;
class TextInput;
struct HttpError;
struct HttpResponse;

// What every row of one sales and stock page sends besides its own value: the open
// project, the signed-in user and where to send.
struct SalesUpdateContext {
  Loop& loop;
  HttpClient& http;
  DebugLog& log;
  TapRule& tap_rule;
  std::string base_url;
  std::string idName;     // stored "idnum"
  std::string projectid;  // the open project
  std::string cd;         // its crew id
  std::string un;         // stored "username"
  std::string pn;         // its title
  std::string pd;         // its players id
};

// One editable figure or message of a day, with its own update button: pressed, it sends
// that one value at once, shows a busy mark, then a done mark for two seconds. A failed
// send returns the row to idle with the typed text kept, so it can be sent again.
class SalesRow : public Container {
 public:
  enum class Kind { kQuantity, kMessage };
  static constexpr int64_t kDoneMs = 2000;
  static constexpr double kTurnPerFrame = 8;
  static constexpr std::string_view kQuantityChars = "0-9";
  static constexpr std::string_view kMessageChars = "A-Za-z0-9 ,.?!@";

  SalesRow(const SalesUpdateContext& context, Kind kind, std::string status, std::string title,
           std::string value, std::string dates);
  ~SalesRow() override;

  Kind row_kind() const { return kind_; }
  TextBox* titleName = nullptr;  // quantity rows only
  TextInput* quantity = nullptr;
  Button* update_button = nullptr;
  Shape* loading = nullptr;
  Shape* done = nullptr;
  const std::string status;
  const std::string dates;
  std::string original_data;

  void handleFocusIn();
  void handleFocusOut();
  void onClickUpdate(const PointerEvent& event);
  void logout_inter();
  void onSentCompleteLogout(const HttpResponse& response);
  void ioErrorHandlerLogout(const HttpError& error);

 private:
  void set_busy(bool busy);
  void turn(bool on);

  const SalesUpdateContext& context_;
  Kind kind_;
  OneShotTimer done_timer_;
  FrameListenerId turning_ = 0;
  WeakPtrFactory<SalesRow> weak_{this};
};

}  // namespace kestrum
