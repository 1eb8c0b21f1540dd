#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/container.h"

namespace kestrum {

class ImageBox;
class ImageLoader;
class Shape;
class TextBox;

// One day block of the check-in records: the day heading over that day's check-in photos
// with their captions, each entry with its footer strip and a vertical rule. Built once and
// never changed; its photos arrive later, each into its own 300 × 300 box.
//
// A "null" photo field shows the caption alone, whatever the role; role 3 sees the whole
// field as one address; other roles see a list of entries, an entry "null" without a photo.
class Thumbnail : public Container {
 public:
  static constexpr double kPhotoSide = 300;

  // `now_ms` is the block's creation time (milliseconds since the epoch), appended to each
  // photo address after "?name=".
  Thumbnail(ImageLoader& images, int64_t now_ms, int role, std::string heading, std::string photos,
            int index, std::string captions);

  int myRole;
  std::string url;
  std::string nume;
  int id;
  std::vector<std::string> arrayPhotos;
  std::vector<std::string> arrayCheckin;
  std::vector<ImageBox*> loader;
  std::vector<TextBox*> myName;
  std::vector<Shape*> myFooter;
  std::vector<Shape*> liner;
  // The day heading, and the single caption of the one-photo and no-photo layouts.
  std::vector<TextBox*> myText;
  int64_t todayDate;

 private:
  void add_photo(const std::string& address, double y);
  void add_footer(double y);
  void add_rule(double y);
  TextBox* add_caption(std::string name, std::string text, double y);
  void lay_out_list();

  ImageLoader& images_;
};

}  // namespace kestrum
