// The dialog box of story conversations, inside the HUD: a black strip along the bottom, a
// speaker portrait, the line typing itself, voices, and the tags that name speakers and keys.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"

struct hudState;
struct itemType;

// Updates and draws the dialog box for this frame; 1 when it drew, 0 when idle or after closing.
int showDialogLine(hudState* hud);
void resetDialogTimer(hudState* hud);

// Replaces the bracket tags of text in place: key-name tags by the action's key names,
// "[DURATION]" and "[DAMAGE]" by the item type's numbers (dropped without one), any other tag
// dropped. The result keeps within capacity characters (longer results are cut) and is always
// terminated.
void replaceKeyTags(hudState* hud, wchar* text, int capacity, const itemType* type);
// Appends the action's key names to text (at most capacity characters, 512 when not given):
// "( key )", "( key / pad )" or "( pad )"; nothing when the action has neither.
void appendKeyNames(int action, wchar* text, int capacity = 512);
// The line to show and to voice (0 = the blank line 0); quest for the quest dictionary.
int32_t remapDialogLine(int32_t line, int quest);
// The recording of a shown line in game language 0 (an alternative line speaks the line it
// replaces); every other number stays.
int32_t voiceNumberForLanguage0(int32_t line, int quest);
// The speaker tags and the letter rule: source copied into out (at most capacity - 1
// characters, terminated), setting the box's speaker, portrait colour and end flag.
void copyDialogLine(hudState* hud, const wchar* source, wchar* out, int capacity);
// The voice file of the shown line: 1 and its path when the line is voiced here (the built-in
// story, a dubbing chosen, sound on, dialog voices on), else 0.
int dialogVoicePath(const hudState* hud, char* out, int size);
// The kind of map in play: 0 the story map with the dictionaries, 1 to 3 maps whose dialogs
// are dialog sets.
int playMapKind();
