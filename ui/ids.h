// SPDX-License-Identifier: MIT
// Resource numbers by which the window code names its controls and commands, and
// the texts of the operation modes.
#pragma once

#include <QtGlobal>  // QT_TRANSLATE_NOOP

namespace rz {

// Controls of the main form (dialog 101).
constexpr int kIdcOutputFolder = 1000;
constexpr int kIdcImageFile = 1001;
constexpr int kIdcDiskField = 1002;
constexpr int kIdcProtect = 1003;
constexpr int kIdcDrive = 1004;
constexpr int kIdcFileButton = 1005;
constexpr int kIdcDiskFieldSpin = 1006;
constexpr int kIdcDiskListButton = 1007;
constexpr int kIdcDriveSpin = 1008;
constexpr int kIdcExecute = 1009;
constexpr int kIdcLogList = 1010;
constexpr int kIdcModeLabel = 1011;
constexpr int kIdcMedia = 1012;
constexpr int kIdcStop = 1019;
constexpr int kIdcVerify = 1020;
constexpr int kIdcTrackMap = 1021;
constexpr int kIdcBatch = 1024;  // mode 2: read floppy after floppy

// Controls of the settings dialog (dialog 131).
constexpr int kIdcRate = 1014;
constexpr int kIdcFast = 1015;
constexpr int kIdcVerbose = 1016;
constexpr int kIdcPort = 1017;
constexpr int kIdcPortSpin = 1018;

// The list of the disk list dialog (dialog 133).
constexpr int kIdcDiskList = 1016;

// Menu and accelerator commands.
constexpr int kCmdSettings = 32771;
constexpr int kCmdModeUploadClient = 32772;
constexpr int kCmdModeReceiveRoms = 32773;
constexpr int kCmdModeReceiveDisk = 32774;
constexpr int kCmdModeSendDisk = 32775;
constexpr int kCmdModeUploadLoader = 32777;
constexpr int kCmdNewDocument = 57600;
constexpr int kCmdOpenDocument = 57601;
constexpr int kCmdSaveDocument = 57603;
constexpr int kCmdAbout = 57664;
constexpr int kCmdHelpIndex = 57666;  // 使い方: the short help in the window
constexpr int kCmdExit = 57665;

constexpr int kModeCount = 5;

// Mode texts (each begins with a blank) and the menu command of each mode.
constexpr const char* kModeTexts[kModeCount] = {
    QT_TRANSLATE_NOOP("rz::MainForm", " 88用システム送信"),
    QT_TRANSLATE_NOOP("rz::MainForm", " ROMファイル受信"),
    QT_TRANSLATE_NOOP("rz::MainForm", " ディスクイメージ受信"),
    QT_TRANSLATE_NOOP("rz::MainForm", " ディスクイメージ送信"),
    QT_TRANSLATE_NOOP("rz::MainForm", " 80用初期ローダ送信")};
constexpr int kModeCommands[kModeCount] = {kCmdModeUploadClient, kCmdModeReceiveRoms,
                                           kCmdModeReceiveDisk, kCmdModeSendDisk,
                                           kCmdModeUploadLoader};

constexpr const char* kAppTitle = "RUDAZEZU2";
constexpr const char* kIniFileName = "RUDAZEZU2.INI";

// Field limits.
constexpr int kPathFieldLimit = 260;      // output folder and file name, characters
constexpr int kImageFileMaxBytes = 259;   // what a job takes as its image file name
constexpr int kDiskNameLimit = 16;
// Mode 3 takes a disk number or a range of them ("100-120").
constexpr int kDiskNumberLimit = 7;

}  // namespace rz
