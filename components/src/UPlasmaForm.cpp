/*
 * Turns its parent form into a borderless, unscaled window shaped by a stored region, filled by
 * the control's picture and optionally dragged by it. The mask comes from the form description as
 * binary data. It is applied, at run time only, after loading or on SetMask as the parent's window
 * region; with no region the window region is cleared. A picture change sizes the parent's client
 * area to the picture.
 */
#include "components/UPlasmaForm.h"

#include "toolkit/forms/Properties.h"

using formprops::AsBool;
using formprops::PropertyError;

TPlasmaForm::TPlasmaForm(TComponent* owner) : TImage(owner), FMask(std::make_unique<TPlasmaRegion>(this)) {
  FAlign = alClient;
  FAutoSize = true;
}

TPlasmaForm::~TPlasmaForm() = default;

bool TPlasmaForm::ReadProperty(const std::string& name, const TPropValue& v, TCustomForm& root) {
  if (name == "Mask.Data") {
    if (v.Kind != vaBinary) PropertyError(*this, name, "Invalid property value");
    FMask->SetData(v.Bytes);  // applied once the form has loaded
  } else if (name == "Moveable") {
    FMoveable = AsBool(*this, name, v);
  } else {
    return TImage::ReadProperty(name, v, root);
  }
  return true;
}

void TPlasmaForm::Loaded() {
  TImage::Loaded();
  ApplyMask();
}

void TPlasmaForm::SetParent(TCustomForm* parent) {
  TImage::SetParent(parent);
  if (!parent) return;
  // Only a form may hold it directly; having a parent control means it was dropped on another
  // control.
  if (ParentControl()) throw Exception("Please Drop on a Form");
  parent->SetBorderStyle(bsNone);
  parent->SetScaled(false);
}

void TPlasmaForm::SetMask(std::unique_ptr<TPlasmaRegion> mask) {
  if (mask) FMask = std::move(mask);
  ApplyMask();
}

void TPlasmaForm::ApplyMask() {
  if (ComponentState().Contains(csDesigning) || !FParent) return;
  const std::optional<TRegion>& region = FMask->Region();
  if (region) FParent->SetWindowRegion(region->Rects());
  else FParent->SetWindowRegion(std::nullopt);
}

void TPlasmaForm::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TImage::MouseDown(button, shift, x, y);
  FDownX = x;
  FDownY = y;
}

void TPlasmaForm::MouseMove(TShiftState shift, int x, int y) {
  TImage::MouseMove(shift, x, y);
  // Moves only while the left button alone is held. The image moves with the form, so the offset
  // from the press point stays a plain delta.
  if (!FMoveable || !FParent || shift != TShiftState{ssLeft}) return;
  FParent->SetLeft(FParent->Left() + (x - FDownX));
  FParent->SetTop(FParent->Top() + (y - FDownY));
  FParent->PaintNow();
}

void TPlasmaForm::PictureChanged() {
  TGraphic* g = FPicture.Graphic();
  if (!g || g->GetEmpty() || !FParent) return;
  FParent->SetClientWidth(FPicture.Width());
  FParent->SetClientHeight(FPicture.Height());
}

void RegisterPlasmaForm() {
  RegisterComponentClass("TPlasmaForm", [](TComponent* o) { return new TPlasmaForm(o); });
}
