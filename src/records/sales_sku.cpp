/*
 * Builds the rows of an editable day block, choosing for each row kind a SalesRow of the quantity
 * or the message form. Quantity rows take the title and value as given, while message rows drop
 * the title and show an invitation when the value is empty. Every row also gets the shared context
 * and the record's date.
 */
#include "records/sales_sku.h"

namespace kestrum {

SalesSKU::SalesSKU(const SalesUpdateContext& context, const protocol::DayReportRecord& record)
    : context_(context), date_(record.date_) {
  set_name("SalesSKU");
  // Called from this body, where the override of make_row is already in force and context_ and
  // date_ are set.
  lay_out(record);
}

std::unique_ptr<Node> SalesSKU::make_row(RowKind kind, const std::string& title,
                                         const std::string& value) {
  auto quantity_row = [&](const char* status) {
    return std::make_unique<SalesRow>(context_, SalesRow::Kind::kQuantity, status, title, value,
                                      date_);
  };
  auto message_row = [&](const char* status, std::string_view invite) {
    return std::make_unique<SalesRow>(context_, SalesRow::Kind::kMessage, status, std::string(),
                                      value.empty() ? std::string(invite) : value, date_);
  };
  switch (kind) {
    case RowKind::kSales:
      return quantity_row("sales");
    case RowKind::kSku:
      return quantity_row("sku");
    case RowKind::kPax:
      return quantity_row("pax");
    case RowKind::kRace:
      return quantity_row("race");
    case RowKind::kReject:
      return quantity_row("reject");
    case RowKind::kPromotion:
      return message_row("promotion", kPromotionInvite);
    case RowKind::kFeedback:
      return message_row("feedback", kFeedbackInvite);
  }
  return quantity_row("sales");
}

}  // namespace kestrum
