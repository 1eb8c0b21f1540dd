/*
 * Runs a photo from the choice of source to its upload. Opening the page starts a visit and the
 * gesture; a source button prepares the upload's fields and launches the camera or library; the
 * chosen media is read, decoded, fitted and centred; gestures then move it until the send button
 * crops the stage and posts the JPEG. The visit number ties upload answers to the opening they
 * belong to. The page lives in the overview's nodes, so methods fetch it through page() and stop
 * when it is null.
 */
#include "capture/pic_up_v2.h"

#include <cmath>

#include "capture/camera_look.h"
#include "capture/upload_name.h"
#include "explorer/explorer_header.h"
#include "explorer/overview.h"
#include "explorer/tap_rule.h"
#include "platform/capture/media_item.h"
#include "platform/capture/media_source.h"
#include "platform/capture/media_stream.h"
#include "platform/clock.h"
#include "platform/debug_log.h"
#include "platform/display/bitmap.h"
#include "platform/display/renderer.h"
#include "platform/display/stage.h"
#include "platform/gesture/gesture_hub.h"
#include "platform/gesture/transform_gesture.h"
#include "platform/image/jpeg_encoder.h"
#include "shell/app_shell.h"

namespace kestrum {

using namespace camera_look;

namespace {

constexpr Rgb kWhite = 0xFFFFFF;
// The photo is decoded at up to twice its fitted size, so that zooming in stays sharp.
constexpr double kZoomHeadroom = 2;

// One NaN or infinite entry is enough to reject the matrix.
bool finite(const Matrix& m) {
  for (double v : {m.a, m.b, m.c, m.d, m.tx, m.ty}) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

}  // namespace

// Building permissions_ already puts the first permission question.
PicUpV2::PicUpV2(AppShell& shell)
    : shell_(shell),
      camera_(shell.platform().camera),
      library_(shell.platform().library),
      permissions_(shell.platform().permissions, shell.log()),
      filter_(shell.platform().loop) {}

PicUpV2::~PicUpV2() {
  // The sources belong to the platform, and a result arriving later must not reach a destroyed
  // object.
  for (MediaSource* source : {&camera_, &library_}) {
    source->completed.remove_receiver(this);
    source->cancelled.remove_receiver(this);
    source->failed.remove_receiver(this);
  }
  if (Overview* overview = overview_.get()) {
    // The overview is cleared only if it still points at these buttons, so actions set by someone
    // else stay.
    if (overview->camera_actions() == &buttons_) overview->set_camera_actions(nullptr);
  }
}

void PicUpV2::attach(Overview& overview) {
  overview_ = overview.weak();
  page_ = std::make_unique<CameraPage>(shell_.platform().assets, shell_.platform().loop,
                                       overview.camera_canvas());
  page_->take_picture().on_tap().add<&PicUpV2::onClickCamera>(this);
  page_->upload_picture().on_tap().add<&PicUpV2::onClickUpload>(this);
  overview.set_camera_actions(&buttons_);
}

CameraPage* PicUpV2::page() {
  // The page holds plain pointers to nodes under the overview, so it is dropped as soon as the
  // overview is gone. Call this instead of using page_ directly.
  if (overview_.get() == nullptr) page_.reset();
  return page_.get();
}

const ProjectRow* PicUpV2::project() {
  Overview* overview = overview_.get();
  return overview != nullptr ? overview->selected() : nullptr;
}

// ---- opening the page -------------------------------------------------------------------

void PicUpV2::onClickPhoto(const PointerEvent& /*event*/) {
  open_page(kActivityText);
}

void PicUpV2::onClickCheckin(const PointerEvent& /*event*/) {
  open_page(kCheckinText);
}

void PicUpV2::open_page(std::string_view text) {
  Overview* overview = overview_.get();
  CameraPage* p = page();
  if (overview == nullptr || p == nullptr) return;
  ExplorerFrame& frame = overview->frame();
  // A tap that belongs to a scroll does not open the page.
  if (frame.tap_rule().scrolling()) return;
  // Answers from earlier visits stop matching. An upload sent in visit 3 and answered in visit 5
  // is logged but leaves the page alone.
  ++visit_;
  // With the mask out of the way, touches reach the photo beneath it.
  p->mask_bg().set_touchable(false);
  p->crop_send().set_visible(false);
  p->pinch_icon().set_visible(false);
  p->take_picture().set_visible(true);
  p->upload_picture().set_visible(true);
  // An upload of an earlier visit no longer answers here, so nothing else would hide it.
  p->load_icon().set_visible(false);
  onViewActivate();
  frame.detach_scroller();
  // The crop reads fixed stage coordinates, so a leftover scroll offset would move the page's
  // square away from them.
  overview->node().set_y(0);
  frame.header().not_button().set_visible(false);
  compact_header(true);
  p->complete().set_visible(false);
  // This text is also the page's mode: choose_source() compares it with the two constants to tell
  // a check-in from an activity photo.
  p->description().set_text(std::string(text));
  p->slide_in();
}

void PicUpV2::compact_header(bool compact) {
  Overview* overview = overview_.get();
  if (overview == nullptr) return;
  // Only the top row (back button) stays, so the header ends above the square.
  if (Node* background = overview->frame().header().node().child_by_name("header_background")) {
    // For a background 180 high the scale would be 90 / 180 = 0.5.
    background->set_scale_y(compact ? kCompactHeaderHeight / background->local_bounds().height
                                    : 1.0);
  }
}

// ---- choosing the source ----------------------------------------------------------------

void PicUpV2::onClickCamera(const PointerEvent& /*event*/) {
  choose_source(true);
}

void PicUpV2::onClickUpload(const PointerEvent& /*event*/) {
  choose_source(false);
}

void PicUpV2::choose_source(bool camera) {
  Overview* overview = overview_.get();
  CameraPage* p = page();
  if (overview == nullptr || p == nullptr) return;
  overview->frame().detach_scroller();
  overview->node().set_y(0);
  // The mode is read back from the prompt, so changing the wording at run time would send the tap
  // to the last branch.
  const std::string mode = p->description().text();
  std::string user_id;
  if (mode == kCheckinText) {
    user_id = shell_.getdata("idnum");
  } else if (mode == kActivityText) {
    // setup() recognises an activity photo by this exact value; a check-in carries the user's
    // idnum instead.
    user_id = "photos";
  } else {
    overview->frame().inner_back();
    return;
  }
  const ProjectRow* row = project();
  // With no project selected the ids are empty strings and the flow goes on.
  const std::string players_id = row != nullptr ? row->record.players_id : std::string();
  const std::string project_id = row != nullptr ? row->record.projectid : std::string();
  if (camera) {
    setupCamera(players_id, user_id, project_id);
  } else {
    setupUpload(players_id, user_id, project_id);
  }
}

void PicUpV2::setup(const std::string& players_id, const std::string& user_id,
                    const std::string& project_id) {
  const ProjectRow* row = project();
  cd_ = row != nullptr ? row->record.crewsID : std::string();
  un_ = shell_.getdata("username");
  // Kept until the send, which adds the file name to a copy.
  upload_ = protocol::PhotoUpload{
      .kind = user_id == "photos" ? protocol::PhotoKind::kActivity : protocol::PhotoKind::kCheckin,
      .crewsID = cd_,
      .players_id = players_id,
      .idnum = user_id,
      .projectid = project_id,
      .barName = {}};
  // The builder puts the file name last; without one the address ends in "&barName=".
  std::string url = protocol::upload_request(shell_.settings().base_url, upload_, {}).url;
  constexpr std::string_view kNameKey = "&barName=";
  // Cuts the nine characters of the empty name key, so "x&barName=" is stored as "x".
  if (url.ends_with(kNameKey)) url.resize(url.size() - kNameKey.size());
  serverURL_ = std::move(url);
}

void PicUpV2::setupCamera(const std::string& players_id, const std::string& user_id,
                          const std::string& project_id) {
  setup(players_id, user_id, project_id);
  // The fields are set by now, but nothing is launched and the page stays open for the other
  // source.
  if (!camera_.supported()) {
    shell_.log().write("Camera capture is not supported on this device.");
    return;
  }
  shell_.log().write("Initializing camera...");
  // Listening starts before the launch so that no result is missed.
  listen(camera_);
  camera_.launch();
}

void PicUpV2::setupUpload(const std::string& players_id, const std::string& user_id,
                          const std::string& project_id) {
  setup(players_id, user_id, project_id);
  if (!library_.supported()) {
    shell_.log().write("Image browsing is not supported on this device.");
    return;
  }
  shell_.log().write("Initializing camera...");
  listen(library_);
  library_.launch();
}

void PicUpV2::listen(MediaSource& source) {
  // Keyed: registering again at every setup adds nothing.
  source.completed.add<&PicUpV2::imageSelected>(this);
  source.cancelled.add<&PicUpV2::browseCanceled>(this);
  source.failed.add<&PicUpV2::mediaError>(this);
}

// ---- the chosen photo -------------------------------------------------------------------

void PicUpV2::imageSelected(const std::shared_ptr<MediaItem>& media) {
  shell_.log().write("Media selected...");
  if (media == nullptr) return;
  // The stream is held in a member because an asynchronous one must outlive this call.
  source_ = media->open();
  if (source_ == nullptr) return;
  if (source_->asynchronous()) {
    shell_.log().write("Asynchronous media promise.");
    // A stream that has already finished is read at once; otherwise reading waits for its signal.
    if (source_->complete()) {
      onMediaLoaded();
    } else {
      source_->on_complete().add<&PicUpV2::onMediaLoaded>(this);
    }
    return;
  }
  shell_.log().write("Synchronous media promise.");
  readMediaData();
}

void PicUpV2::onMediaLoaded() {
  shell_.log().write("Media load complete");
  readMediaData();
}

void PicUpV2::readMediaData() {
  if (source_ == nullptr) return;
  const std::vector<uint8_t> bytes = source_->read_all();
  ImageLoader& images = shell_.platform().images;
  // At render scale 1 the box is 960 by 1600 pixels, at 2 it is 1920 by 3200.
  const double scale = kZoomHeadroom * images.render_scale();
  const DecodeBox box{static_cast<int>(std::lround(kStageWidth * scale)),
                      static_cast<int>(std::lround(kStageHeight * scale))};
  // Bytes that are no picture leave the page as it is, waiting for a source.
  decode_ = images.decode(std::string(bytes.begin(), bytes.end()), box,
                          {.on_image = bind_weak(weak_.get_weak_ptr(), &PicUpV2::placed),
                           .on_failure = [](ImageFailure) {}});
}

void PicUpV2::placed(DecodedImage image) {
  CameraPage* p = page();
  // The sizes are divisors below, so zero must not get through.
  if (p == nullptr || image.full_size.width <= 0 || image.full_size.height <= 0) return;
  Container& holder = p->image();
  // A new photo starts without the movement and turning applied to the last one.
  holder.set_matrix(Matrix::identity());
  holder.remove_all_children();
  const double w = image.full_size.width;
  const double h = image.full_size.height;
  // Fit to the width first, then to the height if that is too tall. A 1600 by 1200 photo gets 0.3
  // and shows at 480 by 360; a 600 by 1600 one would be 1280 high at 0.8, so it gets 0.5 and shows
  // at 300 by 800.
  double s = kStageWidth / w;
  if (h * s > kStageHeight) s = kStageHeight / h;
  auto photo = std::make_unique<Bitmap>(std::move(image.picture));
  photo->set_name("photo");
  // The display size is the full size even when fewer pixels were decoded, so the scale above
  // holds for either.
  photo->set_display_size(w, h);
  photo->set_scale(s);
  photo->set_smoothing(true);
  holder.add_child(std::move(photo));
  // Centring measures the content, so the photo must already be in the holder.
  centerImage();
  p->description().set_text(std::string(kAdjustText));
  p->take_picture().set_visible(false);
  p->upload_picture().set_visible(false);
  p->crop_send().set_visible(true);
  p->pinch_icon().set_visible(true);
  // Sending becomes possible only with a photo in place, and stays connected until an upload
  // succeeds.
  p->crop_send().on_tap().add<&PicUpV2::send_server>(this);
}

void PicUpV2::browseCanceled() {
  shell_.log().write("Media select canceled");
}

void PicUpV2::mediaError(const std::string& error) {
  shell_.log().write("Error:" + error);
}

// ---- framing ----------------------------------------------------------------------------

void PicUpV2::onViewActivate() {
  // Any earlier gesture is dropped first, so two never move the same photo.
  onViewDeactivate();
  CameraPage* p = page();
  if (p == nullptr) return;
  gesture_ = shell_.platform().gestures.attach(p->image());
  gesture_->reported.add<&PicUpV2::onGesture>(this);
  // Lifting the fingers restores the good filter without waiting for the timer.
  gesture_->lifted.add<&FramingFilter::rest>(&filter_);
}

void PicUpV2::onViewDeactivate() {
  filter_.rest();
  if (gesture_ == nullptr) return;
  gesture_->dispose();
  gesture_.reset();
}

void PicUpV2::onGesture(const GestureReport& report) {
  CameraPage* p = page();
  if (p == nullptr) return;
  for (double v : {report.offset.x, report.offset.y, report.scale, report.rotation,
                   report.location.x, report.location.y}) {
    if (!std::isfinite(v)) return;
  }
  Container& holder = p->image();
  // Kept so that a bad result can be undone as a whole, the offset included.
  const Matrix before = holder.matrix();
  Matrix m = before;
  m.translate(report.offset.x, report.offset.y);
  if (!finite(m)) return;
  // The move is applied before the pivot is computed, because global_to_local() below must work
  // with the same matrix as `m`.
  holder.set_matrix(m);
  if (report.scale != 1 || report.rotation != 0) {
    // The gesture's location, taken into the holder's own space and mapped back out, gives the
    // pivot in the parent's coordinates.
    const Point c = m.map(holder.global_to_local(report.location));
    // Turning and scaling happen about the pivot, which stays under the fingers. With c at (100,
    // 50) and scale 2, the point (110, 50) goes to (10, 0), (20, 0) and then (120, 50), while c
    // does not move.
    m.translate(-c.x, -c.y).rotate(report.rotation).scale(report.scale).translate(c.x, c.y);
    // A result every later report could not undo would leave the photo lost for good.
    if (!finite(m) || !m.invertible()) {
      holder.set_matrix(before);
      return;
    }
    holder.set_matrix(m);
  }
  // A report that changes nothing does not switch the filter or restart its timer.
  if (holder.matrix() == before) return;
  if (auto* photo = dynamic_cast<Bitmap*>(holder.child_by_name("photo"))) filter_.moved(*photo);
}

void PicUpV2::centerImage() {
  CameraPage* p = page();
  if (p == nullptr) return;
  Container& canvas = p->canvas();
  // The canvas is centred rather than the holder, whose matrix is left to the gestures. A 300 by
  // 800 photo puts the canvas at (90, 0), a 480 by 360 one at (0, 220).
  canvas.set_matrix(Matrix::identity());
  canvas.set_x((kStageWidth - canvas.width()) * 0.5);
  canvas.set_y((kStageHeight - canvas.height()) * 0.5);
}

// ---- crop and upload --------------------------------------------------------------------

std::vector<uint8_t> PicUpV2::cropPicture() {
  // Drawn as at rest even right after a move: the same framing always gives the same bytes.
  filter_.rest();
  // Opaque white shows wherever nothing is drawn; the render is at 1× whatever the window's.
  snapshot_ = Picture(static_cast<int>(kStageWidth), static_cast<int>(kStageHeight), kWhite, 1.0);
  // The whole stage is drawn, controls included; they stay out of the upload because they lie
  // outside the square.
  render_stage_into(shell_.stage(), snapshot_, StageFill::kNone);
  crop_ = Picture(kSquareSize, kSquareSize, kWhite, 1.0);
  // Stage pixels from (63, 110) to (417, 464) land at (0, 0) to (354, 354).
  copy_pixels(snapshot_, kSquareX, kSquareY, kSquareSize, kSquareSize, crop_, 0, 0);
  jpeg_ = encode_jpeg(crop_);
  return jpeg_;
}

void PicUpV2::send_server(const PointerEvent& /*event*/) {
  CameraPage* p = page();
  if (p == nullptr) return;
  // Gestures end before the crop, so the framing cannot change while the upload runs.
  onViewDeactivate();
  p->pinch_icon().set_visible(false);
  p->crop_send().set_visible(false);
  p->load_icon().set_visible(true);
  const ProjectRow* row = project();
  // Read again for the file name, so it follows the selection and user at the moment of sending.
  cd_ = row != nullptr ? row->record.crewsID : std::string();
  un_ = shell_.getdata("username");
  const std::string pn = row != nullptr ? row->record.titlename : std::string();
  const std::string pd = row != nullptr ? row->record.players_id : std::string();
  const LocalTime now = shell_.platform().clock.local_time();
  // Working on a copy leaves upload_ without a name, and a second try gets one with its own time.
  protocol::PhotoUpload photo = upload_;
  photo.barName = upload_file_name(pd, pn, cd_, un_, now);
  const std::vector<uint8_t> jpeg = cropPicture();
  // Captured by value, so the answer carries the visit it was sent in even after visit_ has moved
  // on.
  const uint64_t visit = visit_;
  const WeakPtr<PicUpV2> weak = weak_.get_weak_ptr();
  shell_.platform().http.send(
      protocol::upload_request(shell_.settings().base_url, photo,
                               std::string(jpeg.begin(), jpeg.end())),
      {.guard = weak,
       .on_complete = bind_weak(
           weak, [visit](PicUpV2& self, const HttpResponse&) { self.imageSentHandler(visit); }),
       .on_failure = bind_weak(
           weak, [visit](PicUpV2& self, const HttpError&) { self.ioErrorHandler(visit); })});
  p->description().set_text(std::string(kSendingText));
}

void PicUpV2::imageSentHandler(uint64_t visit) {
  shell_.log().write("done");
  CameraPage* p = page();
  // The log line above is written for any visit; the page changes only for the current one.
  if (p == nullptr || visit != visit_) return;
  p->description().set_text(std::string(kSentText));
  p->load_icon().set_visible(false);
  p->complete().set_visible(true);
  // The same photo cannot be sent twice; placing another connects the button again.
  p->crop_send().on_tap().remove<&PicUpV2::send_server>(this);
}

void PicUpV2::ioErrorHandler(uint64_t visit) {
  shell_.log().write("fail");
  CameraPage* p = page();
  if (p == nullptr || visit != visit_) return;
  // send_server() took the gesture away, so it is attached again. The photo and the button's
  // listener are still there, and the user can reframe and retry.
  onViewActivate();
  p->load_icon().set_visible(false);
  p->crop_send().set_visible(true);
  p->description().set_text(std::string(kFailedText));
}

void PicUpV2::leave_page() {
  // The visit ends: an upload still under way no longer answers on the page.
  ++visit_;
  // A picture still being decoded must not appear on the page after it was left.
  decode_.cancel();
  onViewDeactivate();
  // The photo is released here, so the next visit opens with an empty frame.
  if (CameraPage* p = page()) p->image().remove_all_children();
  compact_header(false);
}

}  // namespace kestrum
