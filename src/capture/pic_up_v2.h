#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/camera_page.h"
#include "capture/camera_permissions.h"
#include "capture/framing_filter.h"
#include "explorer/project_actions.h"
#include "platform/display/picture.h"
#include "platform/gesture/gesture_report.h"
#include "platform/http/http_client.h"
#include "platform/image/image_loader.h"
#include "platform/weak.h"
#include "protocol/endpoints.h"
#include "shell/native_camera.h"

namespace kestrum {

class AppShell;
class MediaItem;
class MediaSource;
class MediaStream;
class Overview;
class TransformGesture;
struct PointerEvent;
struct ProjectRow;

// The capture component `native_camera`: one per run, made at the first entry to the
// explorer. It owns the upload address and the values it was built from, the photo's data
// source and decode, the framing gesture and the crop and upload, and drives the camera page
// it builds into each explorer's content. It reaches that page and the open project only
// through the content controller, held weakly: a page of an explorer that is gone is never
// touched.
class PicUpV2 final : public NativeCamera {
 public:
  explicit PicUpV2(AppShell& shell);
  ~PicUpV2() override;
  PicUpV2(const PicUpV2&) = delete;
  PicUpV2& operator=(const PicUpV2&) = delete;

  // Builds the camera page into a freshly built explorer's content controller, binds the
  // two source buttons and hands the controller the project page's camera handlers.
  void attach(Overview& overview);

  // ---- opening the page and choosing the source ---------------------------------------
  void onClickPhoto(const PointerEvent& event);
  void onClickCheckin(const PointerEvent& event);
  void onClickCamera(const PointerEvent& event);
  void onClickUpload(const PointerEvent& event);
  void setupCamera(const std::string& players_id, const std::string& user_id,
                   const std::string& project_id);
  void setupUpload(const std::string& players_id, const std::string& user_id,
                   const std::string& project_id);

  // ---- the chosen photo -----------------------------------------------------------------
  void imageSelected(const std::shared_ptr<MediaItem>& media);
  void onMediaLoaded();
  void readMediaData();
  void browseCanceled();
  void mediaError(const std::string& error);

  // ---- framing, crop and upload ---------------------------------------------------------
  void onViewActivate();
  void onViewDeactivate() override;
  void onGesture(const GestureReport& report);
  void centerImage();
  std::vector<uint8_t> cropPicture();
  void send_server(const PointerEvent& event);

  // Back navigation's first step: the photo being framed goes and its gesture ends; the
  // header gets its full height back.
  void leave_page() override;

  // What the last setup built: the upload address without the file name.
  const std::string& serverURL() const { return serverURL_; }
  const std::string& cd() const { return cd_; }
  const std::string& un() const { return un_; }
  // The camera page of the current explorer, or nullptr when there is none.
  CameraPage* page();
  TransformGesture* gesture() const { return gesture_.get(); }
  const CameraPermissions& permissions() const { return permissions_; }
  const std::vector<uint8_t>& last_jpeg() const { return jpeg_; }

 private:
  // The project page's two camera buttons.
  class CameraButtons final : public CameraActions {
   public:
    explicit CameraButtons(PicUpV2& owner) : owner_(owner) {}
    void onClickCheckin(const PointerEvent& event) override { owner_.onClickCheckin(event); }
    void onClickPhoto(const PointerEvent& event) override { owner_.onClickPhoto(event); }

   private:
    PicUpV2& owner_;
  };

  void open_page(std::string_view text);
  void choose_source(bool camera);
  // Takes `cd` and `un`, builds the upload address for the setup's values.
  void setup(const std::string& players_id, const std::string& user_id,
             const std::string& project_id);
  void listen(MediaSource& source);
  void placed(DecodedImage image);
  void imageSentHandler(uint64_t visit);
  void ioErrorHandler(uint64_t visit);
  const ProjectRow* project();
  void compact_header(bool compact);

  AppShell& shell_;
  MediaSource& camera_;
  MediaSource& library_;
  CameraPermissions permissions_;
  CameraButtons buttons_{*this};

  WeakPtr<Overview> overview_;
  std::unique_ptr<CameraPage> page_;
  // Counts the openings of the page: an upload's answer changes the page only during the
  // visit that sent it.
  uint64_t visit_ = 0;

  std::string serverURL_;
  protocol::PhotoUpload upload_;
  std::string cd_;
  std::string un_;
  std::unique_ptr<MediaStream> source_;
  ImageLoad decode_;
  std::unique_ptr<TransformGesture> gesture_;
  FramingFilter filter_;
  Picture snapshot_;
  Picture crop_;
  std::vector<uint8_t> jpeg_;

  WeakPtrFactory<PicUpV2> weak_{this};  // last
};

}  // namespace kestrum
