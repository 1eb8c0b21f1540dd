#pragma once
#include <memory>
#include <string_view>

#include "explorer/kpi_ring.h"
#include "platform/display/button.h"
#include "platform/display/container.h"

namespace kestrum {

class AssetSource;
class Shape;
class TextBox;

// The rows of the listing. A row is named by its title and keeps the record's index
// (`id`) and title (`nume`); its face lightens while pressed. Feed texts are shown as
// plain text, never read as markup.
class ListingRow : public Container {
 public:
  static constexpr double kPitch = 113;
  static constexpr double kFirstY = 170;

  ListingRow(int id, std::string_view title);
  int id() const { return id_; }
  const std::string& nume() const { return nume_; }
  Button& face() const { return *face_; }
  TextBox& titlename_() const { return *title_; }

 protected:
  Button* face_ = nullptr;
  TextBox* title_ = nullptr;

 private:
  int id_;
  std::string nume_;
};

// `MasterList`: a master event or a day, its title alone.
class MasterList : public ListingRow {
 public:
  MasterList(const AssetSource& assets, int id, std::string_view title);
};

// `List`: a project with its start, its KPI figures and the ring.
class List : public ListingRow {
 public:
  List(const AssetSource& assets, int id, std::string_view title, std::string_view start,
       KpiFigure actual, KpiFigure kpi);
  TextBox& date_time_() const { return *date_time_box_; }
  TextBox& actual_() const { return *actual_box_; }
  Shape& circle() const { return *circle_; }
  TextBox& percent_stage() const { return *percent_; }

 private:
  TextBox* date_time_box_ = nullptr;
  TextBox* actual_box_ = nullptr;
  Shape* circle_ = nullptr;
  TextBox* percent_ = nullptr;
};

}  // namespace kestrum
