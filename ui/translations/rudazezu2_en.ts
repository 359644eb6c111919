<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>rz::DiskListDialog</name>
    <message>
        <location filename="../disk_actions.cpp" line="+103"/>
        <source>ディスクの位置が分かりません</source>
        <translation>cannot find where the disk is</translation>
    </message>
    <message>
        <location filename="../disk_list_dialog.cpp" line="+39"/>
        <source>機械語</source>
        <translation>Machine code</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>保護</source>
        <translation>Protected</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>ﾍﾞﾘﾌｧｲ</source>
        <translation>Verify</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>暗号化</source>
        <translation>Encrypted</translation>
    </message>
    <message>
        <location line="+49"/>
        <source>ディスクイメージ一覧</source>
        <translation>Disks of the image</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>ﾃﾞｨｽｸ名</source>
        <translation>Disk name</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+9"/>
        <source>ﾌﾟﾛﾃｸﾄ</source>
        <translation>Protect</translation>
    </message>
    <message>
        <location line="-9"/>
        <source>ﾒﾃﾞｨｱ</source>
        <translation>Media</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>名前変更...</source>
        <translation>Rename...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>ﾌﾟﾛﾃｸﾄ解除</source>
        <translation>Unprotect</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>削除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>抽出...</source>
        <translation>Extract...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>RAW出力...</source>
        <translation>Export raw...</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>ﾌｧｲﾙ名</source>
        <translation>File name</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>種類</source>
        <translation>Kind</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>属性</source>
        <translation>Flags</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>ｻｲｽﾞ</source>
        <translation>Size</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>保存...</source>
        <translation>Save...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>ﾃｷｽﾄで保存...</source>
        <translation>Save as text...</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>ﾌｧｲﾙ</source>
        <translation>Files</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>ﾄﾗｯｸ</source>
        <translation>Tracks</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location line="+93"/>
        <source>このディスクには N88-DISK BASIC のファイルシステムがありません.</source>
        <translation>This disk holds no N88-DISK BASIC file system.</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>%1 ファイル, 空き %2 バイト (%3 ｸﾗｽﾀ)</source>
        <translation>%1 files, %2 bytes free (%3 clusters)</translation>
    </message>
    <message>
        <location line="+44"/>
        <source>ディスク名の変更</source>
        <translation>Rename disk</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>ディスク名:</source>
        <translation>Disk name:</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>ディスク %1 の名前を「%2」に変更します.
よろしいですか?</source>
        <translation>Rename disk %1 to &quot;%2&quot;?</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>ディスク %1 にプロテクトを設定します.
よろしいですか?</source>
        <translation>Write-protect disk %1?</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>ディスク %1 のプロテクトを解除します.
よろしいですか?</source>
        <translation>Remove the write protection of disk %1?</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>ディスク %1「%2」をファイルから削除します.
よろしいですか?</source>
        <translation>Delete disk %1 &quot;%2&quot; from the file?</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>%1 は既に存在します.
上書きしますか?</source>
        <translation>%1 already exists.
Replace it?</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>ディスクの抽出</source>
        <translation>Extract disk</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>RAWイメージの出力</source>
        <translation>Export raw image</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>%1 は暗号化されたプログラムのため, テキストにできません.</source>
        <translation>%1 is an encrypted program and cannot be saved as text.</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>ﾃｷｽﾄで保存</source>
        <translation>Save as text</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>ﾌｧｲﾙの保存</source>
        <translation>Save file</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>%1 は一部が読めないまま保存しました:
%2</source>
        <translation>%1 was saved with parts that could not be read:
%2</translation>
    </message>
</context>
<context>
    <name>rz::MainForm</name>
    <message>
        <location filename="../main_form.cpp" line="+34"/>
        <source>整数を入力してください。</source>
        <translation>Enter a whole number.</translation>
    </message>
    <message>
        <location line="+79"/>
        <source>プロテクト</source>
        <translation>Protect</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>自動</source>
        <translation>Auto</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>実行</source>
        <translation>Run</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>中断</source>
        <translation>Stop</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>書き込み後に照合</source>
        <translation>Verify after writing</translation>
    </message>
    <message>
        <location line="+35"/>
        <source>動作モード</source>
        <translation>Mode</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>出力フォルダ</source>
        <translation>Output folder</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>ファイル名</source>
        <translation>File name</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>ディスク名</source>
        <translation>Disk name</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>ドライブ</source>
        <translation>Drive</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>メディア</source>
        <translation>Media</translation>
    </message>
    <message>
        <location line="+118"/>
        <source>ドライブの指定が正しくありません</source>
        <translation>The drive is not valid</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>フォルダの指定が正しくありません</source>
        <translation>The folder is not valid</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>ファイル名が長すぎます</source>
        <translation>The file name is too long</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>転送を開始できません</source>
        <translation>Cannot start the transfer</translation>
    </message>
    <message>
        <location line="+63"/>
        <source>イメージファイル名の入力</source>
        <translation>Image file name</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>%1 は存在しません。
作成しますか?</source>
        <translation>%1 does not exist.
Create it?</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>指定したファイルを開けません</source>
        <translation>Cannot open the file</translation>
    </message>
    <message>
        <location filename="../ids.h" line="+54"/>
        <source> 88用システム送信</source>
        <translation> Send the PC-8801 client</translation>
    </message>
    <message>
        <location line="+0"/>
        <source> ROMファイル受信</source>
        <translation> Receive ROM files</translation>
    </message>
    <message>
        <location line="+0"/>
        <source> ディスクイメージ受信</source>
        <translation> Receive a disk image</translation>
    </message>
    <message>
        <location line="+1"/>
        <source> ディスクイメージ送信</source>
        <translation> Send a disk image</translation>
    </message>
    <message>
        <location line="+0"/>
        <source> 80用初期ローダ送信</source>
        <translation> Send the PC-8001 loader</translation>
    </message>
</context>
<context>
    <name>rz::MainWindow</name>
    <message>
        <location filename="../main_window.cpp" line="+22"/>
        <source>ﾌｧｲﾙ(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>設定(&amp;S)...</source>
        <translation>&amp;Settings...</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>ｱﾌﾟﾘｹｰｼｮﾝの終了(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>動作モード(&amp;M)</source>
        <translation>&amp;Mode</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>88用システム送信(&amp;B)</source>
        <translation>Send the PC-8801 &amp;client</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>ROMファイル受信(&amp;S)</source>
        <translation>Receive RO&amp;M files</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>ディスクイメージ受信(&amp;R)</source>
        <translation>&amp;Receive a disk image</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>ディスクイメージ送信(&amp;W)</source>
        <translation>&amp;Write a disk image</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>80用初期ローダ送信(&amp;E)</source>
        <translation>Send the PC-8001 &amp;loader</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>ﾍﾙﾌﾟ(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>RUDAZEZU2 のﾊﾞｰｼﾞｮﾝ情報(&amp;A)...</source>
        <translation>&amp;About RUDAZEZU2...</translation>
    </message>
    <message>
        <location line="+42"/>
        <source>RUDAZEZU2のﾊﾞｰｼﾞｮﾝ情報</source>
        <translation>About RUDAZEZU2</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>開く</source>
        <translation>Open</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>RUDAZEZU2 ドキュメント (*.rz2)</source>
        <translation>RUDAZEZU2 documents (*.rz2)</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>すべてのファイル (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>転送中です。中断して終了しますか?</source>
        <translation>A transfer is running. Stop it and quit?</translation>
    </message>
</context>
<context>
    <name>rz::SectorViewDialog</name>
    <message>
        <location filename="../sector_view_dialog.cpp" line="+26"/>
        <source>セクタ表示</source>
        <translation>Sectors</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>トラック</source>
        <translation>Track</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>セクタ</source>
        <translation>Sector</translation>
    </message>
    <message>
        <location line="+43"/>
        <source>セクタなし</source>
        <translation>No sectors</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>C %1 H %2 R %3 N %4  %5 バイト  %6</source>
        <translation>C %1 H %2 R %3 N %4  %5 bytes  %6</translation>
    </message>
</context>
<context>
    <name>rz::SetupDialog</name>
    <message>
        <location filename="../serial_devices.cpp" line="+15"/>
        <source>開く権限がありません(グループ %1)</source>
        <translation>no permission to open (group %1)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>応答待ち %1 ms</source>
        <translation>latency %1 ms</translation>
    </message>
    <message>
        <location filename="../setup_dialog.cpp" line="+22"/>
        <source>整数を入力してください。</source>
        <translation>Enter a whole number.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>設定</source>
        <translation>Settings</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>高速転送</source>
        <translation>Fast transfer</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>詳細出力</source>
        <translation>Verbose output</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>通信ポート</source>
        <translation>COM port</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>通信速度</source>
        <translation>Bit rate</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>再読込回数</source>
        <translation>Rereads</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>言語</source>
        <translation>Language</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>(次回の起動から有効)</source>
        <translation>(from the next start)</translation>
    </message>
    <message>
        <location line="+41"/>
        <source>%1 (既定)</source>
        <translation>%1 (default)</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>通信ポートには%1～%2を指定してください</source>
        <translation>Give a COM port from %1 to %2</translation>
    </message>
</context>
<context>
    <name>rz::TrackMapWidget</name>
    <message>
        <location filename="../track_map_widget.cpp" line="+84"/>
        <source>未処理</source>
        <translation>Pending</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>転送中</source>
        <translation>In transfer</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>正常</source>
        <translation>Good</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>エラー</source>
        <translation>Errors</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>削除データ</source>
        <translation>Deleted data</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>未フォーマット</source>
        <translation>Unformatted</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>トラック %1 (シリンダ %2, ヘッド %3): %4</source>
        <translation>Track %1 (cylinder %2, head %3): %4</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>セクタなし</source>
        <translation>No sectors</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>C  H  R  N  サイズ 状態</source>
        <translation>C  H  R  N  Size State</translation>
    </message>
</context>
</TS>
