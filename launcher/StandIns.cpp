/*
 * Registers the shaped window as its real class, while the hint and background are each created as
 * a TStandInComponent given that class's name.
 */
#include "launcher/Components.h"

#include "components/UPlasmaForm.h"
#include "toolkit/forms/Controls.h"

void RegisterLauncherComponents() {
  RegisterPlasmaForm();
  RegisterComponentClass("TNOVHint", [](TComponent* o) { return new TStandInComponent(o, "TNOVHint"); });
  RegisterComponentClass("TNOVBackground", [](TComponent* o) { return new TStandInComponent(o, "TNOVBackground"); });
}
