// The dialog box: a start request opens a black strip, lines are fetched from the dialog or
// quest dictionary or from the map's dialog sets, typed with a chatter or spoken by a voice,
// and the box closes by "<END>", a "-" line, the end of a set or the skip control.
#include "game/session/hud/dialog_box.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/platform/input.h"
#include "engine/render/idb.h"
#include "engine/render/view.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/prota.h"
#include "game/session/hud/hud.h"
#include "game/session/hud/hud_draw.h"
#include "game/view/effects/view_random.h"
#include "game/session/menus/main_menu.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/view/base/view_utils.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "game/view/base/sound.h"
#include "game/rules/world/dialog_sets.h"
#include "game/view/room/room_display.h"
#include "game/rules/world/world_map.h"

namespace {

// Runs the dialog box as a state machine that showDialogLine steps once per call: 0 idle, 1
// requested, 2 fading in, 3 fetching a line, 4 showing it, 5 fading out. fetchLine picks the text
// from a dictionary or a dialog set, strips the speaker and key tags and starts the voice;
// drawDialogText then types it until the player or the end of the voice moves on. Everything lives
// in hudState, where dialogTimer is shared: it runs from 0 to 1 during the fades and counts
// characters in state 4, so each change of phase has to zero it. The remapping functions swap line
// numbers for the children's setting and for the recordings of language 0.
constexpr int SOUND_OPEN = 35, SOUND_TYPING_A = 36, SOUND_TYPING_B = 37, SOUND_HINT = 39, SOUND_INTRO_MUSIC = 155;
constexpr int IMAGE_CONTINUE = 30;
// The end of the voice does not move this line on; it stays until the player advances or skips.
constexpr int LINE_WAITS_AFTER_VOICE = 1722;
constexpr float STRIP_HEIGHT = 210, STRIP_PANEL_HEIGHT = 209, STRIP_WIDTH = 1024;
// Both multiply gameDt: typing gains 40 characters per unit of game time, and a fade from 0 to 1
// takes a third of a unit.
constexpr float TYPING_RATE = 40, FADE_RATE = 3;
constexpr int COMMAND_DIALOG_CLOSED = 5;
constexpr int KEY_TAG_WORK_MAX = 2048;

struct speakerTag {
  const char16_t* tag;
  int32_t speaker;  // -1 leaves it as it is
  // 0 sets no colour, and drawDialogText then tints the portrait with 0xFFFFFF.
  uint32_t colour;
};

// Several tags share portrait 6 and differ only in colour. NONE and RETO give speaker 0, which
// draws no portrait and shows the whole line at once instead of typing it.
const speakerTag SPEAKER_TAGS[] = {
    {u"PROTA", 1, 0},          {u"DEMETER", 6, 0x1BA4DD},     {u"FEDORA", 3, 0},
    {u"UBUNTU", 4, 0},         {u"ESQUELETO", 5, 0},          {u"PURO-ROJO", 6, 0xFF0000},
    {u"SELENE", 6, 0},         {u"PURO-AZUL", 6, 0x0000FF},   {u"PURO-VERDE", 6, 0x00FF00},
    {u"PURO-DORADO", 6, 0xFF8000}, {u"PURO-NIGROMANTE", 6, 0x59435C}, {u"PURO-AMARILLO", 6, 0xFFFF00},
    {u"PURO-BLANCO", 6, 0xC4FFF9}, {u"DATA", 7, 0},           {u"GOD", 8, 0},
    {u"CIENTIFICO", 9, 0},     {u"ORCO", 10, 0},              {u"SOMBRA", 11, 0},
    {u"ZORAN", 12, 0},         {u"ESPIRITU", 13, 0},          {u"ROL1", 14, 0},
    {u"ROL2", 15, 0},          {u"KROLL1", 16, 0},            {u"YODA", 17, 0},
    {u"KROLL2", 18, 0},        {u"NENA", 19, 0},              {u"VIEJO", 20, 0},
    {u"CALAMAR", 21, 0},       {u"MERLIN", 22, 0},            {u"MAGO-MOSCA", 23, 0},
    {u"FUNCIONARIO", 24, 0},   {u"HARNAKON", 25, 0},          {u"MAMA", 28, 0},
    {u"NOVIA", 29, 0},         {u"YEFRI", 30, 0},             {u"NED", 31, 0},
    {u"CARTEL", 32, 0},        {u"FRIKI", 33, 0},             {u"NOVIA2", 34, 0},
    {u"ROL3", 39, 0},          {u"TODOS", 40, 0},             {u"GUARDIA", 41, 0},
    {u"NONE", 0, 0},           {u"RETO", 0, 0},
};

// The portrait of "<PROTA>" by the avatar of the local character.
int32_t protaPortrait() {
  protaHead head;
  unpackProtaHead(&head, theGameView.controller.protaHead);
  switch (head.avatar) {
    case 48: return 2;
    case 47: case 50: return 18;
    case 51: case 52: return 48;
    case 53: case 54: return 49;
    case 55: return 50;
    case 56: return 51;
    case 74: case 75: return 52;
    default: return 1;
  }
}

// Compares a counted piece of text with a terminated tag. Both must end together and case counts,
// so "ROL" matches neither "ROL1" nor "ROL2".
bool sameTag(const wchar* a, int n, const char16_t* b) {
  int i = 0;
  for (; i < n && b[i]; i++)
    if (a[i] != b[i]) return false;
  return i == n && b[i] == 0;
}

// END only raises a flag, so the text around it is still shown and the box closes at the next
// advance. A tag found nowhere in the table changes nothing, and copyDialogLine drops it from the
// text all the same.
void applySpeakerTag(hudState* hud, const wchar* tag, int n) {
  if (sameTag(tag, n, u"END")) {
    hud->endAfterLine = 1;
    return;
  }
  for (const speakerTag& t : SPEAKER_TAGS) {
    if (!sameTag(tag, n, t.tag)) continue;
    hud->speaker = t.speaker;
    if (t.colour) hud->portraitColor = t.colour;
    // Replaces the table's fixed 1 by the portrait of the current avatar.
    if (sameTag(tag, n, u"PROTA")) hud->speaker = protaPortrait();
    if (sameTag(tag, n, u"RETO")) playSound(gameSound.named[SOUND_HINT], 1, 0, 0, 0);
    return;
  }
}

// Whether the letters before i in the source spell the start of "zeratul" up to what i drops.
bool followsLetters(const wchar* s, int i, const char* before) {
  // Only the z may be a capital; the other letters must match exactly. The bound on i keeps the
  // reads inside the string.
  int n = int(std::strlen(before));
  if (i < n) return false;
  for (int k = 0; k < n; k++) {
    wchar c = s[i - n + k];
    wchar want = wchar(before[k]);
    if (k == 0 ? (c != 'z' && c != 'Z') : c != want) return false;
  }
  return true;
}

// The key-name tags and their actions.
struct keyTag {
  const char16_t* tag;
  // Index into config.keys and config.pads, resolved by appendKeyNames.
  int action;
};
const keyTag KEY_TAGS[] = {
    {u"ENTER", 7}, {u"SPACE", 6}, {u"INVENTORY", 9}, {u"MAP", 8}, {u"JUMP", 4}, {u"UP", 0},
    {u"DOWN", 1},  {u"MENU", 20}, {u"TARGET", 5},    {u"TARGET_FRIEND", 21}, {u"GROUP", 22},
    {u"LEFT", 3},  {u"RIGHT", 2},
};

// Appends src to the work text without passing capacity - 1 characters.
void appendCut(wchar* text, int capacity, const wchar* src) {
  // With capacity 10 and 8 characters already in text, one more fits and the last place keeps the
  // terminator.
  int n = wlen(text);
  while (*src && n < capacity - 1) text[n++] = *src++;
  text[n] = 0;
}

struct linePair {
  int32_t from, to;
};

// Lines of the dialog dictionary that are never shown.
bool dialogLineHidden(int32_t line) {
  static const int32_t SINGLE[] = {22, 23, 95, 125, 510, 665, 705, 709};
  for (int32_t l : SINGLE)
    if (l == line) return true;
  // Both ends of each range are hidden too.
  return (line >= 1340 && line <= 1353) || (line >= 1405 && line <= 1438);
}

// Quest line to the line shown instead when config.children is set; remapDialogLine reads it from
// left to right.
const linePair CHILDREN_QUEST[] = {
    {77, 680},  {98, 682},  {104, 683}, {105, 684}, {210, 685}, {232, 686}, {233, 687}, {234, 688},
    {235, 689}, {236, 690}, {237, 691}, {238, 692}, {239, 693}, {251, 694}, {254, 695}, {320, 696},
    {376, 698}, {392, 699}, {393, 700}, {396, 701}, {404, 702}, {405, 703}, {406, 704}, {411, 705},
    {453, 706}, {533, 707}, {560, 708}, {568, 709}, {570, 710}, {573, 711}, {606, 712},
};

// The same for the dialog dictionary. Some sources, such as 22 and 1405, are also hidden lines, so
// this table has to be consulted before dialogLineHidden.
const linePair CHILDREN_DIALOG[] = {
    {3, 2800},    {6, 2801},    {17, 2803},   {18, 2804},   {22, 2805},   {30, 2806},   {140, 2807},
    {163, 2809},  {183, 2810},  {185, 2811},  {187, 2812},  {192, 2813},  {193, 2814},  {200, 2817},
    {201, 2818},  {204, 2819},  {218, 2820},  {220, 2821},  {222, 2822},  {224, 2824},  {225, 2857},
    {227, 2825},  {352, 2828},  {357, 2829},  {529, 2830},  {535, 2831},  {536, 2832},  {537, 2833},
    {538, 2834},  {539, 541},   {570, 2836},  {580, 2837},  {581, 2838},  {615, 2839},  {629, 2840},
    {646, 2841},  {659, 2842},  {686, 2843},  {687, 2844},  {688, 2845},  {720, 2846},  {772, 2847},
    {807, 2848},  {820, 2849},  {830, 2850},  {832, 2851},  {842, 2852},  {942, 2853},  {970, 2854},
    {995, 2855},  {1055, 2856}, {1101, 2861}, {1102, 2862}, {1106, 2863}, {1110, 2864}, {1112, 2865},
    {1126, 2858}, {1137, 2866}, {1156, 2867}, {1162, 2868}, {1177, 2869}, {1179, 2870}, {1200, 2871},
    {1205, 2872}, {1206, 2873}, {1210, 2874}, {1212, 2875}, {1214, 2876}, {1216, 2877}, {1227, 2879},
    {1235, 2880}, {1237, 2881}, {1251, 2882}, {1257, 2883}, {1258, 2884}, {1267, 2885}, {1276, 2886},
    {1279, 2887}, {1282, 2888}, {1284, 2889}, {1285, 2890}, {1287, 2891}, {1293, 2892}, {1312, 2893},
    {1328, 2894}, {1383, 2895}, {1405, 2896}, {1410, 2897}, {1443, 2900}, {1472, 2903}, {1530, 2904},
    {1566, 2905}, {1700, 2907}, {1705, 2908}, {1706, 2909}, {1707, 2910}, {1708, 2911}, {1709, 2912},
    {1713, 2913}, {1714, 2914}, {1715, 2915}, {1718, 2916}, {1720, 2917}, {1741, 2918}, {1747, 2919},
    {1751, 2920}, {1837, 2921}, {1839, 2922},
};

const linePair VOICE_DIALOG_0[] = {
    {2803, 17},   {2807, 140},  {2809, 163},  {2828, 352},  {2829, 357},  {2830, 529},  {2833, 539},
    {2834, 540},  {2835, 541},  {2836, 570},  {2840, 629},  {2841, 646},  {2842, 659},  {2846, 720},
    {2852, 842},  {2853, 942},  {2855, 995},  {2861, 1101}, {2862, 1102}, {2865, 1112}, {2870, 1179},
    {2871, 1200}, {2875, 1212}, {2876, 1214}, {2883, 1257}, {2890, 1285}, {2891, 1287}, {2904, 1530},
    {2917, 1720}, {2918, 1741}, {2921, 1837},
};
const linePair VOICE_QUEST_0[] = {{680, 77}, {685, 210}, {712, 606}};

// Linear search where the first match wins; out is written only when a pair is found.
template <size_t N>
bool lookUp(const linePair (&table)[N], int32_t line, int32_t* out) {
  for (const linePair& p : table)
    if (p.from == line) {
      *out = p.to;
      return true;
    }
  return false;
}

// The two percentages multiply: a general volume of 80 and a music volume of 50 give 0.4.
float masterMusicVolume() { return float(config.volume) / 100 * (float(config.volumeMusic) / 100); }

// The strip's black quad and the panel view the portrait and the text are drawn in.
float stripTransparency(const hudState* hud) {
  // 1 is invisible and 0 opaque, so the opening counts down from 1 while the closing follows the
  // timer up.
  if (hud->dialogState == 2) return clampFloat(1 - hud->dialogTimer, 0, 1);
  if (hud->dialogState == 5) return clampFloat(hud->dialogTimer, 0, 1);
  return 0;
}

void drawStrip(hudState* hud) {
  // A scale of zero or less counts as 1, so the viewport never gets an empty or negative height
  // from it.
  float scale = config.panelScale > 0 ? config.panelScale : 1;
  int32_t h = int32_t(STRIP_HEIGHT * scale);
  setViewport(0, renderView.screenHeight - h, renderView.screenWidth, h);
  setView(0, 0, STRIP_WIDTH, STRIP_HEIGHT);
  drawFilledBox(0, 0, STRIP_WIDTH, STRIP_HEIGHT, 0x000000, stripTransparency(hud));
  // The 1024-unit panel, centred and widened to the window.
  int32_t ph = int32_t(HUD_PANEL_HEIGHT * scale);
  // With a logical width of 1366 the view starts at -171, which leaves the 1024-unit panel in the
  // middle. Narrower windows keep the full 1024 units and squeeze them.
  float wide = float(hudLogicalWidth());
  if (wide < STRIP_WIDTH) wide = STRIP_WIDTH;
  setViewport(0, renderView.screenHeight - ph, renderView.screenWidth, ph);
  setView(-std::trunc((wide - STRIP_WIDTH) / 2), 0, wide, STRIP_PANEL_HEIGHT);
  resetMainFont();
}

// The line's length with each "\n" counted once.
int shownLength(const wchar* s) {
  // The break is stored as two characters, a backslash and an n: "ab\nc" takes five units and
  // counts as 4. drawDialogText counts the same way, so the two must change together.
  int n = 0;
  for (int i = 0; s[i]; i++, n++)
    if (s[i] == '\\' && s[i + 1] == 'n') i++;
  return n;
}

// Does more than draw: it advances the typing and sets lineComplete, which showDialogLine needs to
// tell whether an advance finishes the line or leaves it. It must therefore run on every frame of
// state 4.
void drawDialogText(hudState* hud, int voicePlaying) {
  const float t = stripTransparency(hud);
  if (hud->speaker != 0) {
    hudImageOptions o;
    o.colour = hud->portraitColor ? hud->portraitColor : 0xFFFFFF;
    o.transparency = t;
    hudImage(portraitsImages, hud->speaker, 6, 10, o);
  }
  // 0 means no picture; picture 1 is image 6 of the set.
  if (hud->dialogPicture != 0) hudImage(marcadorImages, hud->dialogPicture + 5, 0, 0);
  // Here the timer is a number of characters, not a fade.
  hud->dialogTimer += TYPING_RATE * gameDt;
  const int length = shownLength(hud->lineText);
  int n = int(std::trunc(hud->dialogTimer));
  if (n > length || hud->speaker == 0) n = length;
  wchar shown[DIALOG_TEXT_SIZE];
  int out = 0, counted = 0;
  const wchar* s = hud->lineText;
  int i = 0;
  // Stopping two short of the size leaves room for a whole break pair and the terminator even on
  // the last pass.
  while (s[i] && counted < n && out < DIALOG_TEXT_SIZE - 2) {
    if (s[i] == '\\' && s[i + 1] == 'n') {
      shown[out++] = s[i++];
      shown[out++] = s[i++];
    } else {
      shown[out++] = s[i++];
    }
    counted++;
  }
  // An empty line is complete on its first frame, so the box can still be advanced.
  if (counted >= length || !s[i]) hud->lineComplete = 1;
  // A backslash left alone at the end of the typed part is not drawn.
  if (out > 0 && shown[out - 1] == '\\') out--;
  shown[out] = 0;
  hudFont(0, 0xFFFFFF, HUD_TEXT_SCALE);
  mainFont.drawTextBox(shown, 156, 12, 800, 300, 28, true, nullptr, 0, 0);
  // The chatter sounds only while letters are still appearing and no voice speaks, picking one of
  // two sounds at random.
  if (cycle50ms == 0 && !hud->lineComplete && !voicePlaying)
    playSound(gameSound.named[(viewRand() & 1) ? SOUND_TYPING_B : SOUND_TYPING_A], 1, 0, 0, 0);
  // The continue mark blinks, changing each time gameTime passes another quarter.
  if (hud->lineComplete && !voicePlaying && (int64_t(std::trunc(4 * gameTime)) & 1)) {
    hudImageOptions o;
    o.anchor = HUD_ANCHOR_BOTTOM_RIGHT;
    hudImage(miscImages, IMAGE_CONTINUE, 1000, 190, o);
  }
}

// The view log's line of the box: its state, and while a line shows its number, its speaker,
// the window pixels of the portrait's centre and of a point of the strip beyond the text.
void logDialog(const hudState* hud) {
  char line[256];
  if (hud->dialogState != 4) {
    std::snprintf(line, sizeof line, "dialog %d", hud->dialogState);
  } else {
    int px, py, sx, sy;
    // The points are in the panel's view units, so this belongs after drawStrip has set that view.
    viewPointToWindow(6 + 72, 10 + 96, &px, &py);
    viewPointToWindow(1015, 60, &sx, &sy);
    std::snprintf(line, sizeof line, "dialog 4 line %d speaker %d complete %d portrait %d %d strip %d %d",
                  hud->shownLine, hud->speaker, hud->lineComplete, px, py, sx, sy);
  }
  hudViewLog(1, line);
}

// Only starts the fade. The box becomes idle, and the closing command is sent, when showDialogLine
// finishes state 5. Without the reset a timer left high by typing would end the fade at once.
void closeBox(hudState* hud) {
  hud->dialogTimer = 0;
  hud->dialogState = 5;
}

// Leaves the box either in state 4 with a new line or in state 5 when the set has run out or the
// text is "-". showDialogLine handles both results in the same frame.
void fetchLine(hudState* hud) {
  const wchar* text = nullptr;
  if (hud->activeDialogSet) {
    // The call gets the line number by address, so shownLine and the speaker's index are read from
    // dialogLine after it.
    text = getDialogText(*hud->activeDialogSet, &hud->dialogLine);
    if (!text) {
      closeBox(hud);
      return;
    }
    hud->shownLine = hud->dialogLine;
    // The speaker is a byte of the map: a number without a portrait draws none.
    hud->speaker = hud->activeDialogSet->dialogs[hud->dialogLine].flag;
  } else {
    const bool quest = hud->dialogSource == 4;
    // Only shownLine takes the remapped number. dialogLine keeps the original one, so the next
    // advance continues the original sequence and not the one around the replacement.
    hud->shownLine = remapDialogLine(hud->dialogLine, quest);
    text = hudLine(quest ? DICTIO_QUEST : DICTIO_DIALOG, hud->shownLine);
  }
  if (wcompare(text, u"-") == 0) {
    closeBox(hud);
    return;
  }
  // This comes after the set's speaker is stored, so a tag inside the text overrides it. A
  // dictionary line without a speaker tag keeps the speaker of the line before.
  copyDialogLine(hud, text, hud->lineText, DIALOG_TEXT_SIZE);
  // No item type is passed, so "[DURATION]" and "[DAMAGE]" disappear from dialog lines.
  replaceKeyTags(hud, hud->lineText, DIALOG_TEXT_SIZE, nullptr);
  char path[256];
  if (dialogVoicePath(hud, path, sizeof path)) {
    const bool quest = hud->dialogSource == 4;
    // Must be derived as in dialogVoicePath, so that the number given to playVoice agrees with the
    // one in the path.
    int32_t n = languageIndex == 0 ? voiceNumberForLanguage0(hud->shownLine, quest) : hud->shownLine;
    playVoice(path, n, quest ? 1 : 0);
  }
  hud->dialogState = 4;
  hud->dialogTimer = 0;
  hud->lineComplete = 0;
}

}  // namespace

int playMapKind() { return mainMenu.gameKind; }

void resetDialogTimer(hudState* hud) { hud->dialogTimer = 0; }

int32_t remapDialogLine(int32_t line, int quest) {
  int32_t out = line;
  // Without the children's setting quest lines pass unchanged, and only hidden dialog lines turn
  // into 0.
  if (!config.children) return !quest && dialogLineHidden(line) ? 0 : line;
  if (quest) {
    if ((line >= 240 && line <= 249) || line == 252 || line == 253) return 2;
    return lookUp(CHILDREN_QUEST, line, &out) ? out : line;
  }
  if (lookUp(CHILDREN_DIALOG, line, &out)) return out;
  if ((line >= 680 && line <= 685) || line == 700 || line == 704 || (line >= 843 && line <= 849) ||
      (line >= 1138 && line <= 1143) || (line >= 1500 && line <= 1511) || line == 1634)
    return 0;
  return dialogLineHidden(line) ? 0 : line;
}

int32_t voiceNumberForLanguage0(int32_t line, int quest) {
  int32_t out = line;
  if (quest) return lookUp(VOICE_QUEST_0, line, &out) ? out : line;
  return lookUp(VOICE_DIALOG_0, line, &out) ? out : line;
}

// "<PROTA>Hola<END>" gives "Hola", the avatar's portrait and a raised end flag. The scan goes on
// when out is full, so later tags still take effect. The speaker is not reset here, unlike the
// colour and the end flag.
void copyDialogLine(hudState* hud, const wchar* source, wchar* out, int capacity) {
  hud->endAfterLine = 0;
  hud->portraitColor = 0;
  int n = 0;
  for (int i = 0; source[i];) {
    if (source[i] == '<') {
      int end = i + 1;
      while (source[end] && source[end] != '>') end++;
      applySpeakerTag(hud, source + i + 1, end - i - 1);
      // A "<" that is never closed takes the rest of the source as its tag, and the copy ends
      // there.
      i = source[end] ? end + 1 : end;
      continue;
    }
    const wchar c = source[i];
    // "Zeratul" comes out as "Zera". The test looks at the source and not at out, so the u and the
    // l still find the letters dropped before them.
    const bool dropped = (c == 't' && followsLetters(source, i, "zera")) ||
                         (c == 'u' && followsLetters(source, i, "zerat")) ||
                         (c == 'l' && followsLetters(source, i, "zeratu"));
    if (!dropped && n < capacity - 1) out[n++] = c;
    i++;
  }
  if (capacity > 0) out[n < capacity ? n : capacity - 1] = 0;
}

void appendKeyNames(int action, wchar* text, int capacity) {
  // Guards the two binding arrays, which the action indexes directly.
  if (action < 0 || action >= KEY_BINDING_COUNT) return;
  const int key = config.keys[action];
  const int pad = config.pads[action].id;
  // Zero or less means unbound in both arrays.
  if (key <= 0 && pad <= 0) return;
  const wchar* keyName = key > 0 ? hudLine(DICTIO_COMMON, 340 + virtualKeyToKeyNameIndex(key)) : u"";
  // Pad ids start at 1 and the pad dictionary at 0.
  const wchar* padName = pad > 0 ? dictioPad.getText(pad - 1) : u"";
  if (!padName) padName = u"";
  // The text itself stands before the names ("%ls( %ls )" of the text and the name).
  wchar names[FONT_WRAP_MAX];
  if (key > 0 && pad > 0) wformat(names, FONT_WRAP_MAX, u"( %ls / %ls )", keyName, padName);
  else wformat(names, FONT_WRAP_MAX, u"( %ls )", key > 0 ? keyName : padName);
  appendCut(text, capacity, names);
}

// Builds the result in a second buffer and copies it back, because a key name can be longer than
// its tag and would overwrite text not yet read. With only a key named K bound to the jump action,
// "Press [JUMP]" becomes "Press ( K )".
void replaceKeyTags(hudState*, wchar* text, int capacity, const itemType* type) {
  if (!text || capacity <= 0) return;
  // The work buffer holds what the caller's text holds: key names lengthen the text, and
  // dialog texts of custom maps come from the host.
  if (capacity > KEY_TAG_WORK_MAX) capacity = KEY_TAG_WORK_MAX;
  // Even a larger caller's buffer gets at most 2047 characters back.
  wchar work[KEY_TAG_WORK_MAX];
  work[0] = 0;
  for (int i = 0; text[i];) {
    if (text[i] != '[') {
      int n = wlen(work);
      if (n < capacity - 1) {
        work[n] = text[i];
        work[n + 1] = 0;
      }
      i++;
      continue;
    }
    int end = i + 1;
    while (text[end] && text[end] != ']') end++;
    const wchar* tag = text + i + 1;
    const int length = end - i - 1;
    const bool closed = text[end] == ']';
    i = closed ? end + 1 : end;
    // A "[" without its "]" drops everything after it, since i already stands at the end of the
    // text.
    if (!closed) continue;
    bool done = false;
    for (const keyTag& k : KEY_TAGS)
      if (sameTag(tag, length, k.tag)) {
        appendKeyNames(k.action, work, capacity);
        done = true;
        break;
      }
    if (done || !type) continue;
    wchar number[32];
    // The parameters are crossed: the duration is the second one and the damage the first.
    if (sameTag(tag, length, u"DURATION")) wformat(number, 32, u"%d", type->effectParam2);
    else if (sameTag(tag, length, u"DAMAGE")) wformat(number, 32, u"%d", type->effectParam1);
    else continue;
    appendCut(work, capacity, number);
  }
  wcopy(text, capacity, work);
}

int dialogVoicePath(const hudState* hud, char* out, int size) {
  // When the line is not voiced, out is left unwritten, so callers must test the result before
  // using the path.
  if (playMapKind() != 0 || config.voices[0] == 0 || config.mute || !config.dialogVoice) return 0;
  const bool quest = hud->dialogSource == 4;
  int32_t n = languageIndex == 0 ? voiceNumberForLanguage0(hud->shownLine, quest) : hud->shownLine;
  std::snprintf(out, size_t(size), "voices/%s/%c%d.ogg", config.voices, quest ? 'q' : 'd', n);
  return 1;
}

// The order of the steps matters: input may ask for a new line or close the box, the fetch follows
// in the same frame, and the closing fade comes after the fetch because fetchLine can start it.
// State 3 therefore never reaches the drawing.
int showDialogLine(hudState* hud) {
  if (hud->dialogState == 0) {
    // Idle: the intro's flag (the world map's word and the client's) lets the room show again.
    theWorldMap.worldLoading = 0;
    introDialogFlag = 0;
    return 0;
  }
  if (hud->dialogState == 1) {
    hud->speaker = 0;
    hud->dialogStarting = 1;
    playSound(gameSound.named[SOUND_OPEN], 1, 0, 0, 0);
    hud->dialogState = 2;
    hud->dialogTimer = 0;
    // Cleared first, so a dictionary dialog does not read the set of an earlier one.
    hud->activeDialogSet = nullptr;
    const int kind = playMapKind();
    if (kind >= 1 && kind <= 3) {
      const roomDisplay& d = theRoomDisplay;
      const bool inMap = d.x >= 0 && d.x < MAP_ROOMS_X && d.y >= 0 && d.y < MAP_ROOMS_Y && d.z >= 0 && d.z < MAP_LEVELS;
      // In these maps the requested dialogLine is a selector: 1 asks for the current room's set,
      // and any other value, or a room outside the map, takes the map-wide one. It is then zeroed
      // to serve as the index of the first line.
      hud->activeDialogSet =
          hud->dialogLine == 1 && inMap ? &theWorldMap.dialogs[roomIndex(d.x, d.y, d.z)] : &theWorldMap.mapDialogs;
      hud->dialogLine = 0;
    }
  }
  // Sampled before stopVoices and updateVoice can change it; the advance below needs to know
  // whether the line was being spoken.
  const int voiceWas = gameSound.voicePlaying;
  // Music drops to three quarters while the box is open, except when the intro track plays without
  // a voice. The end of the closing fade restores it.
  if (!(currentMusicTrack() > 0 && currentMusicTrack() == gameSound.named[SOUND_INTRO_MUSIC] && !voiceWas))
    setMusicVolume(masterMusicVolume() * 0.75f);
  const bool mouse = config.mouse != 0;
  const bool advance = gameControls.menuAccept || (mouse && inputState.mouse.leftPressed);
  const bool skip = gameControls.skipKey || (mouse && inputState.mouse.rightPressed);
  if (advance) stopVoices();
  const bool voiceEnded = updateVoice() && hud->shownLine != LINE_WAITS_AFTER_VOICE;
  if (voiceEnded || advance) {
    hud->dialogStarting = 0;
    if (hud->dialogState == 4) {
      // On a silent line the first advance only finishes the typing, since drawDialogText clamps
      // 999 to the line's length, and the second moves on. A spoken line moves on at once, even
      // half typed.
      if (!hud->lineComplete && !voiceWas) {
        hud->dialogTimer = 999;
      } else if (hud->endAfterLine) {
        closeBox(hud);
      } else {
        hud->dialogLine++;
        hud->dialogState = 3;
      }
    }
  }
  // A box already closing is left alone, otherwise every skip would restart its fade.
  if (skip && hud->dialogState != 5) {
    closeBox(hud);
    stopVoices();
  }
  if (hud->dialogState == 2) {
    hud->dialogTimer += FADE_RATE * gameDt;
    if (hud->dialogTimer > 1) {
      hud->dialogState = 3;
      hud->dialogTimer = 0;
    }
  }
  if (hud->dialogState == 3) fetchLine(hud);
  if (hud->dialogState == 5) {
    hud->dialogTimer += FADE_RATE * gameDt;
    if (hud->dialogTimer > 1) {
      setMusicVolume(masterMusicVolume());
      hud->dialogTimer = 0;
      hud->dialogState = 0;
      // Every way of closing passes through here, so the command is sent once per dialog, skipped
      // or not.
      theGameView.command = {COMMAND_DIALOG_CLOSED, {0, 0, 0, 0}};
      hudViewLog(1, "dialog 0");
      return 0;
    }
  }
  drawStrip(hud);
  // Reads the voice flag anew instead of using voiceWas, because fetchLine may have started a
  // voice in this frame.
  if (hud->dialogState == 4) drawDialogText(hud, gameSound.voicePlaying);
  logDialog(hud);
  return 1;
}
