#pragma once
#include <memory>
#include <string_view>

#include "platform/display/button.h"
#include "platform/display/container.h"
#include "platform/display/text_box.h"
#include "platform/tween.h"

namespace kestrum {

class AssetSource;
class Loop;
class Node;
class Shape;

// The camera page's controls, built into the content controller's `camera_canvas` layer:
// the dark backdrop, the framing canvas (the inner `camera_canvas`) with the image holder
// `image`, the mask `mask_bg` with the square's frame, the prompt `description_`, the
// source buttons `take_picture` and `upload_picture`, `crop_send`, and the pictures
// `pinch_icon`, `load_icon` and `complete_`. Everything but the photo lies outside the
// square, and the mask is clear inside it, so the upload is the photo as framed.
class CameraPage {
 public:
  CameraPage(const AssetSource& assets, Loop& loop, Node& layer);
  CameraPage(const CameraPage&) = delete;
  CameraPage& operator=(const CameraPage&) = delete;

  Node& layer() const { return layer_; }
  Container& canvas() const { return *canvas_; }
  Container& image() const { return *image_; }
  Node& mask_bg() const { return *mask_bg_; }
  TextBox& description() const { return *description_; }
  Button& take_picture() const { return *take_picture_; }
  Button& upload_picture() const { return *upload_picture_; }
  Button& crop_send() const { return *crop_send_; }
  Node& pinch_icon() const { return *pinch_icon_; }
  Node& load_icon() const { return *load_icon_; }
  Node& complete() const { return *complete_; }

  // Shows the page, raises it and slides it in from the right.
  void slide_in();

 private:
  void build_mask();
  Node& add_picture(std::string name, std::string_view file, double x, double y);

  const AssetSource& assets_;
  Loop& loop_;
  Node& layer_;
  Container* canvas_ = nullptr;
  Container* image_ = nullptr;
  Node* mask_bg_ = nullptr;
  TextBox* description_ = nullptr;
  Button* take_picture_ = nullptr;
  Button* upload_picture_ = nullptr;
  Button* crop_send_ = nullptr;
  Node* pinch_icon_ = nullptr;
  Node* load_icon_ = nullptr;
  Node* complete_ = nullptr;
  std::unique_ptr<Tween> slide_;
};

}  // namespace kestrum
