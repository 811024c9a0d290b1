// TPlasmaForm: a picture control dropped on a borderless form that gives
// the form's window the outline of its mask (UPlasmaEd.h) and lets the user
// drag the form by it. The mask is applied when the form has loaded and
// whenever a mask is assigned, and at no other time.
#pragma once

#include <memory>

#include "components/UPlasmaEd.h"
#include "toolkit/forms/Controls.h"

class TPlasmaForm : public TImage {
public:
  // Fills the client area, sizes itself to its picture and is moveable.
  explicit TPlasmaForm(TComponent* owner);
  ~TPlasmaForm() override;
  const char* ClassName() const override { return "TPlasmaForm"; }
  bool ReadProperty(const std::string& name, const TPropValue& value, TCustomForm& root) override;

  void Loaded() override;
  // Placed inside a container (a panel) rather than on the form itself,
  // raises Exception "Please Drop on a Form" and stays there; on the form,
  // turns the form's border and scaling off.
  void SetParent(TCustomForm* parent) override;

  TPlasmaRegion* Mask() const { return FMask.get(); }
  // Takes `mask` (null keeps the current one) and applies it.
  void SetMask(std::unique_ptr<TPlasmaRegion> mask);
  bool Moveable() const { return FMoveable; }
  void SetMoveable(bool v) { FMoveable = v; }

  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  // With the left button alone held, moves the form by the pointer's
  // displacement since the press and repaints it at once.
  void MouseMove(TShiftState shift, int x, int y) override;

protected:
  // A picture with a non-empty graphic gives the form its client size.
  void PictureChanged() override;

private:
  void ApplyMask();
  std::unique_ptr<TPlasmaRegion> FMask;
  bool FMoveable = true;
  int FDownX = 0, FDownY = 0;
};

// Registers TPlasmaForm with the form reader.
void RegisterPlasmaForm();
