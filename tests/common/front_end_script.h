// Driving the front end headless as a player would: window messages fed into the input layer a
// frame at a time, each frame run as the game tick runs the menu (the input reset while a popup
// is open, the menu, the screen fade, the popups).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/platform/input.h"
#include "engine/render/sprite.h"
#include "game/session/menus/main_menu.h"
#include "game/session/menus/popups.h"
#include "game/session/loop/game.h"

struct FrontEndScript {
  // Windows virtual-key codes.
  static constexpr int VK_BACK = 8, VK_RETURN = 13, VK_ESCAPE = 27, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39,
                       VK_DOWN = 40;
  t_input input{};
  // One frame of the game; by default the menu's part of the game tick.
  std::function<void()> tick = [] {
    if (popupManager.count > 0) inputReset(inputState);
    if (mainMenu.active) runMainMenu(&mainMenu);
    screenFade.draw(0, 0, 0, 0);
    updatePopups(&popupManager);
  };
  int frames = 0;

  void frame(const std::vector<t_windowMsg>& msgs = {}) {
    for (const t_windowMsg& m : msgs) collectInputMessage(input, m);
    updateKeyboard(input);
    updateMouse(input);
    gameDt = 0.03f;
    updateEngineClock(0.03f, engineClock.msNow + 30, 0);
    tick();
    frames++;
  }
  void idle(int n = 1) {
    for (int i = 0; i < n; i++) frame();
  }
  // Down in one frame, up in the next, then a quiet frame.
  void key(int vk) {
    frame({{MSG_KEYDOWN, vk, 0}});
    frame({{MSG_KEYUP, vk, 0}});
    frame();
  }
  void keys(std::initializer_list<int> vks) {
    for (int vk : vks) key(vk);
  }
  // Characters, each followed by a frame without one; the popup's field takes typing only a
  // moment after it opens, so a few quiet frames come first.
  void type(const std::u16string& text) {
    idle(12);
    for (char16_t c : text) {
      frame({{MSG_CHAR, int32_t(c), 0}});
      frame();
    }
  }
  // Quiet frames until done (at most n); whether it came.
  bool until(const std::function<bool()>& done, int n = 300) {
    for (int i = 0; i < n && !done(); i++) frame();
    return done();
  }
};
