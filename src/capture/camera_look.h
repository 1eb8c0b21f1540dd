#pragma once
#include <string_view>

#include "platform/display/geometry.h"

// The camera page's geometry and wording.
namespace kestrum::camera_look {

inline constexpr double kStageWidth = 480;
inline constexpr double kStageHeight = 800;
// The square the user frames the photo in; the upload is exactly this square of the stage.
inline constexpr int kSquareX = 63;
inline constexpr int kSquareY = 110;
inline constexpr int kSquareSize = 355;
// While the page is open the header keeps only its top row, so it ends above the square.
inline constexpr double kCompactHeaderHeight = 90;
inline constexpr double kSlideSeconds = 0.25;

inline constexpr std::string_view kCheckinText =
    "Take a photo of yourself at the operation venue as proof of attendance.";
inline constexpr std::string_view kActivityText =
    "Capture the moments of the operation activities for report purposes";
inline constexpr std::string_view kAdjustText =
    "Great! Now, Adjust your photo to fit nicely into the square size shape.";
inline constexpr std::string_view kSendingText = "Wait a moment, We are processing your photo.";
inline constexpr std::string_view kSentText = "Alright Sparky, Your photo has been uploaded!";
inline constexpr std::string_view kFailedText = "Oh no, something went wrong. please try again.";

inline constexpr std::string_view kTakePictureLabel = "Camera";
inline constexpr std::string_view kUploadPictureLabel = "Photo library";
inline constexpr std::string_view kCropSendLabel = "Send photo";
inline constexpr std::string_view kPinchHint = "Drag, pinch and turn to frame";

}  // namespace kestrum::camera_look
