/*
 * Lays out one day of photos and captions as child nodes at fixed coordinates, all in the
 * constructor. The photo field picks the layout: the exact text "null" is tested first, then role
 * 3, and whatever is left is split into a list. The add_ helpers create and place the nodes; the
 * public vectors keep plain pointers to them, since the container owns its children.
 */
#include "records/thumbnail.h"

#include "platform/display/shape.h"
#include "platform/display/text_box.h"
#include "platform/image/image_box.h"
#include "protocol/list_field.h"
#include "records/records_look.h"

namespace kestrum {

namespace {

using namespace records_look;

constexpr std::string_view kNull = "null";
constexpr double kLeft = -150;    // image boxes and footers
constexpr double kIndent = -140;  // captions and rules
constexpr double kTop = -150;     // the heading
constexpr double kFirstPhoto = -100;
constexpr double kPhotoFooter = 201;
constexpr double kPhotoCaption = 211;
constexpr double kNullFooter = -100;
constexpr double kNullCaption = -90;
constexpr double kPhotoEntry = 380;  // a photo, its footer directly below, the caption
constexpr double kNullEntry = 80;    // a caption alone
constexpr double kNullRuleStep = 145;

}  // namespace

Thumbnail::Thumbnail(ImageLoader& images, int64_t now_ms, int role, std::string heading,
                     std::string photos, int index, std::string captions)
    : myRole(role),
      url(std::move(photos)),
      nume(std::move(captions)),
      id(index),
      todayDate(now_ms),
      images_(images) {
  set_name("Thumbnail");
  set_touchable(false);
  auto head = plain_text("myText", std::move(heading), kHeadingSize, theme::kLightGrey);
  head->set_position(kLeft, kTop);
  TextBox* single = nullptr;
  if (url == kNull) {
    add_footer(kNullFooter);
    single = add_caption("myText", nume, kNullCaption);
    add_rule(0);
  } else if (myRole == 3) {
    add_photo(url, kFirstPhoto);
    add_footer(kPhotoFooter);
    single = add_caption("myText", nume, kPhotoCaption);
    add_rule(0);
  } else {
    lay_out_list();
  }
  // The heading is drawn last, over the rest.
  myText.push_back(add_child(std::move(head)));
  // The heading is thus myText[0] and a single caption myText[1]. The list layout leaves single
  // null and keeps its captions in myName instead.
  if (single != nullptr) myText.push_back(single);
}

// Walks photos and captions in step, with running y positions for footer, caption and rule. For
// photo, "null", photo the footers fall at 201, 281 and 661, the captions at 211, 291 and 671, and
// the rules at 0, 145 and 525. An empty photo list adds nothing.
void Thumbnail::lay_out_list() {
  arrayPhotos = protocol::split_list(url);
  arrayCheckin = protocol::split_list(nume);
  double footer_y = 0, caption_y = 0, rule_y = 0;
  for (size_t k = 0; k < arrayPhotos.size(); ++k) {
    const bool photo = arrayPhotos[k] != kNull;
    // The photo list sets the number of entries: a missing caption becomes empty text, and surplus
    // captions are ignored.
    const std::string caption = k < arrayCheckin.size() ? arrayCheckin[k] : std::string();
    if (k == 0) {
      footer_y = photo ? kPhotoFooter : kNullFooter;
      caption_y = photo ? kPhotoCaption : kNullCaption;
      rule_y = 0;
    } else if (photo) {
      rule_y += kPhotoEntry;
    } else {
      rule_y += kNullRuleStep;
    }
    // Saved before footer_y moves on, because a later photo is placed from the footer of the entry
    // above it.
    const double previous_footer = footer_y;
    if (k > 0) {
      footer_y += photo ? kPhotoEntry : kNullEntry;
      caption_y += photo ? kPhotoEntry : kNullEntry;
    }
    // The 80 left above a photo plus its 300 side make up kPhotoEntry, so the photo ends where its
    // own footer starts: after a footer at 281 it sits at 361 and ends at 661.
    if (photo) add_photo(arrayPhotos[k], k == 0 ? kFirstPhoto : previous_footer + kNullEntry);
    add_rule(rule_y);
    add_footer(footer_y);
    myName.push_back(add_caption("myName", caption, caption_y));
  }
}

void Thumbnail::add_photo(const std::string& address, double y) {
  auto box = std::make_unique<ImageBox>(images_, kPhotoSide, kPhotoSide);
  box->set_name("loader");
  box->set_touchable(false);
  box->set_position(kLeft, y);
  box->load(address + "?name=" + std::to_string(todayDate));
  loader.push_back(add_child(std::move(box)));
}

void Thumbnail::add_footer(double y) {
  auto strip = footer();
  strip->set_position(kLeft, y);
  myFooter.push_back(add_child(std::move(strip)));
}

void Thumbnail::add_rule(double y) {
  // The qualifier is required: inside this class a bare liner names the member vector, which hides
  // the function.
  auto rule = records_look::liner();
  rule->set_position(kIndent, y);
  liner.push_back(add_child(std::move(rule)));
}

TextBox* Thumbnail::add_caption(std::string name, std::string text, double y) {
  auto caption = plain_text(std::move(name), std::move(text), kCaptionSize, theme::kMidGrey);
  caption->set_position(kIndent, y);
  return add_child(std::move(caption));
}

}  // namespace kestrum
