// Message boxes. With MORVAK_HEADLESS set they go to standard error as "title: text".
#pragma once

enum MsgBoxIcon { MSGBOX_EXCLAMATION, MSGBOX_STOP, MSGBOX_INFO };

void platformMessageBox(const char* title, const char* text, MsgBoxIcon icon);
