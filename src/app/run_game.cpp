/*
 * The game state g lives on RunGame's stack, so it lasts while the loop runs.
 */
#include "run_game.h"

#include "stage/game.h"
#include "stage/stage.h"

namespace app {

int RunGame(plat::Platform& platform) {
  stage::Game g(platform);
  stage::CreateForms(g);
  stage::FrmBase_Load(g);
  return platform.Run();
}

}  // namespace app
