/*
 * Holds the window's wording as compile-time constants, one triple for each text. The members are
 * filled by position, English, then Chinese, then Thai, and the text service picks one by that
 * order, so a swapped pair would compile and show the wrong language. Texts that surround a value
 * come as separate pieces.
 */
#pragma once

#include "Window/InstallerFlow.h"

// Every text the installer window shows, in English, simplified Chinese and Thai.
namespace zavo::installer::windowtexts {

inline constexpr TextTriple title{"Install Zavo", "安装Zavo", "ติดตั้ง Zavo"};
inline constexpr TextTriple heading{"Install or upgrade", "安装 / 升级", "ติดตั้งหรืออัปเกรด"};
// The two pieces carry their own spacing, which differs by language: around 1.2 they read "Version
// 1.2 · Your settings…" in English and "V.1.2 · …" in Chinese. Joining code must not add spaces.
inline constexpr TextTriple versionBefore{"Version ", "V.", "เวอร์ชัน "};
inline constexpr TextTriple versionAfter{" · Your settings, history and projects are kept.",
                                         " · 保留设置、历史记录和工程。", " · เก็บการตั้งค่า ประวัติ และโปรเจกต์ไว้"};
inline constexpr TextTriple destinationLabel{"Install for", "安装范围", "ติดตั้งสำหรับ"};
// Both destination labels name the Applications folder, so the first half has to tell the user
// which one is meant.
inline constexpr TextTriple allUsers{"All users · Applications", "所有用户 · 应用程序",
                                     "ทุกคน · Applications"};
inline constexpr TextTriple onlyMe{"Only me · Applications", "仅当前用户 · 应用程序",
                                   "เฉพาะฉัน · Applications"};
inline constexpr TextTriple reopen{"Open after installation", "安装后打开应用", "เปิดแอปหลังติดตั้ง"};
inline constexpr TextTriple install{"Install / Upgrade", "安装 / 升级", "ติดตั้ง / อัปเกรด"};
inline constexpr TextTriple cancel{"Cancel", "取消", "ยกเลิก"};
inline constexpr TextTriple launchNote{
    "Running apps will be asked to quit before replacing. Unsaved work stays protected.",
    "安装前会请求旧版退出；有未保存内容时，请先在旧版中处理。",
    "ตัวติดตั้งจะขอให้แอปเดิมออก โปรดจัดการงานที่ยังไม่ได้บันทึกก่อน"};
inline constexpr TextTriple verifying{"Verifying installer…", "正在验证安装包…", "กำลังตรวจสอบตัวติดตั้ง…"};
inline constexpr TextTriple alertMessage{"Quit the previous version to upgrade?", "退出旧版并继续升级？",
                                         "ออกจากเวอร์ชันเดิมเพื่ออัปเกรด?"};
// The English text is two adjacent literals that the compiler joins; the space at the end of the
// first keeps "to" and "close" apart.
inline constexpr TextTriple alertInformative{
    "If there is unsaved work, save it in the previous app first. The installer waits without forcing it to "
    "close.",
    "如有未保存内容，旧版会提示处理；安装器会等待，不会强制关闭。",
    "หากมีงานที่ยังไม่ได้บันทึก โปรดบันทึกในแอปเดิม ตัวติดตั้งจะรอโดยไม่บังคับปิด"};
inline constexpr TextTriple quitAndContinue{"Quit and continue", "退出并继续", "ออกและดำเนินการต่อ"};
inline constexpr TextTriple waiting{
    "Waiting for the previous version to quit. Save your work in that app, then quit it.",
    "正在等待旧版退出。请在旧版中保存内容并退出；也可取消本次安装。",
    "รอแอปเดิมออก โปรดบันทึกงานและออก หรือยกเลิกการติดตั้ง"};
// Promises that nothing was replaced, so it fits only an attempt that ended before the replacement
// began.
inline constexpr TextTriple stillOpen{
    "The previous app is still open. Save and quit it, then retry. Nothing was replaced.",
    "旧版仍未退出。请保存并退出后重试；原应用未被替换。",
    "แอปเดิมยังเปิดอยู่ โปรดบันทึกและออกแล้วลองอีกครั้ง ยังไม่ได้แทนที่แอป"};
inline constexpr TextTriple retry{"Retry", "重试", "ลองอีกครั้ง"};
inline constexpr TextTriple installing{"Installing…", "正在安装…", "กำลังติดตั้ง…"};
inline constexpr TextTriple done{"Done", "完成", "เสร็จสิ้น"};
inline constexpr TextTriple installed{
    "Installed successfully. Your settings, history and projects have been kept.",
    "安装完成，设置、历史记录和工程已保留。", "ติดตั้งสำเร็จ เก็บการตั้งค่า ประวัติ และโปรเจกต์ไว้แล้ว"};
// The backup's location follows directly. The Chinese text ends in a full-width colon and needs no
// space after it.
inline constexpr TextTriple backupLine{"Previous app backup: ", "旧版备份：", "สำรองแอปเดิม: "};
// Speaks of opening the program and not of a failed installation, since the new copy is already in
// place when it applies.
inline constexpr TextTriple openFailed{"Open the new app from Applications.", "请从应用程序文件夹打开新版。",
                                       "เปิดแอปใหม่จากโฟลเดอร์ Applications"};
// Like the text for a copy that is still open, it holds true only while the old program is
// untouched, so a cancellation after replacing has begun could not use it.
inline constexpr TextTriple cancelled{"Installation cancelled. The previous app was not replaced.",
                                      "已取消安装，原应用未被替换。", "ยกเลิกแล้ว แอปเดิมไม่ถูกแทนที่"};

} // namespace zavo::installer::windowtexts
