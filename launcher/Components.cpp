/*
 * Registers the shaped window, hint and background classes so form descriptions naming them can
 * load.
 */
#include "launcher/Components.h"

#include "components/NOVTBackground.h"
#include "components/NOVTHint.h"
#include "components/UPlasmaForm.h"
#include "toolkit/forms/Controls.h"

void RegisterLauncherComponents() {
  RegisterPlasmaForm();
  RegisterNOVHint();
  RegisterNOVBackground();
}
