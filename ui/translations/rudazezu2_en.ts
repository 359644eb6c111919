<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>rz::DiskListDialog</name>
    <message>
        <source>ディスクの位置が分かりません</source>
        <translation>cannot find where the disk is</translation>
    </message>
    <message>
        <source>機械語</source>
        <translation>Machine code</translation>
    </message>
    <message>
        <source>保護</source>
        <translation>Protected</translation>
    </message>
    <message>
        <source>ﾍﾞﾘﾌｧｲ</source>
        <translation>Verify</translation>
    </message>
    <message>
        <source>暗号化</source>
        <translation>Encrypted</translation>
    </message>
    <message>
        <source>ディスクイメージ一覧</source>
        <translation>Disks of the image</translation>
    </message>
    <message>
        <source>ﾃﾞｨｽｸ名</source>
        <translation>Disk name</translation>
    </message>
    <message>
        <source>ﾌﾟﾛﾃｸﾄ</source>
        <translation>Protect</translation>
    </message>
    <message>
        <source>ﾒﾃﾞｨｱ</source>
        <translation>Media</translation>
    </message>
    <message>
        <source>名前変更...</source>
        <translation>Rename...</translation>
    </message>
    <message>
        <source>ﾌﾟﾛﾃｸﾄ解除</source>
        <translation>Unprotect</translation>
    </message>
    <message>
        <source>削除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>抽出...</source>
        <translation>Extract...</translation>
    </message>
    <message>
        <source>RAW出力...</source>
        <translation>Export raw...</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ名</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>種類</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>属性</source>
        <translation>Flags</translation>
    </message>
    <message>
        <source>ｻｲｽﾞ</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>保存...</source>
        <translation>Save...</translation>
    </message>
    <message>
        <source>ﾃｷｽﾄで保存...</source>
        <translation>Save as text...</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>ﾄﾗｯｸ</source>
        <translation>Tracks</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>このディスクには N88-DISK BASIC のファイルシステムがありません.</source>
        <translation>This disk holds no N88-DISK BASIC file system.</translation>
    </message>
    <message>
        <source>%1 ファイル, 空き %2 バイト (%3 ｸﾗｽﾀ)</source>
        <translation>%1 files, %2 bytes free (%3 clusters)</translation>
    </message>
    <message>
        <source>ディスク名の変更</source>
        <translation>Rename disk</translation>
    </message>
    <message>
        <source>ディスク名:</source>
        <translation>Disk name:</translation>
    </message>
    <message>
        <source>ディスク %1 の名前を「%2」に変更します.
よろしいですか?</source>
        <translation>Rename disk %1 to &quot;%2&quot;?</translation>
    </message>
    <message>
        <source>ディスク %1 にプロテクトを設定します.
よろしいですか?</source>
        <translation>Write-protect disk %1?</translation>
    </message>
    <message>
        <source>ディスク %1 のプロテクトを解除します.
よろしいですか?</source>
        <translation>Remove the write protection of disk %1?</translation>
    </message>
    <message>
        <source>ディスク %1「%2」をファイルから削除します.
よろしいですか?</source>
        <translation>Delete disk %1 &quot;%2&quot; from the file?</translation>
    </message>
    <message>
        <source>%1 は既に存在します.
上書きしますか?</source>
        <translation>%1 already exists.
Replace it?</translation>
    </message>
    <message>
        <source>ディスクの抽出</source>
        <translation>Extract disk</translation>
    </message>
    <message>
        <source>RAWイメージの出力</source>
        <translation>Export raw image</translation>
    </message>
    <message>
        <source>%1 は暗号化されたプログラムのため, テキストにできません.</source>
        <translation>%1 is an encrypted program and cannot be saved as text.</translation>
    </message>
    <message>
        <source>ﾃｷｽﾄで保存</source>
        <translation>Save as text</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙの保存</source>
        <translation>Save file</translation>
    </message>
    <message>
        <source>%1 は一部が読めないまま保存しました:
%2</source>
        <translation>%1 was saved with parts that could not be read:
%2</translation>
    </message>
    <message>
        <source>修復...</source>
        <translation>Repair...</translation>
    </message>
    <message>
        <source>ディスクの修復</source>
        <translation>Repair a disk</translation>
    </message>
    <message>
        <source>ドライブのフロッピーから読み直すトラック (例: 0-3,37):</source>
        <translation>Tracks to read again from the floppy in the drive (e.g. 0-3,37):</translation>
    </message>
    <message>
        <source>トラックの指定が正しくありません: %1 (0-%2 の番号と範囲を , で区切ります)</source>
        <translation>Invalid tracks: %1 (numbers and ranges from 0-%2, separated by commas)</translation>
    </message>
    <message>
        <source>%1 に保存しました.</source>
        <translation>Saved to %1.</translation>
    </message>
</context>
<context>
    <name>rz::MainForm</name>
    <message>
        <source>整数を入力してください。</source>
        <translation>Enter a whole number.</translation>
    </message>
    <message>
        <source>プロテクト</source>
        <translation>Protect</translation>
    </message>
    <message>
        <source>自動</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>実行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>中断</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>書き込み後に照合</source>
        <translation>Verify after writing</translation>
    </message>
    <message>
        <source>動作モード</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>出力フォルダ</source>
        <translation>Output folder</translation>
    </message>
    <message>
        <source>ファイル名</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>ディスク名</source>
        <translation>Disk name</translation>
    </message>
    <message>
        <source>ドライブ</source>
        <translation>Drive</translation>
    </message>
    <message>
        <source>メディア</source>
        <translation>Media</translation>
    </message>
    <message>
        <source>ドライブの指定が正しくありません</source>
        <translation>The drive is not valid</translation>
    </message>
    <message>
        <source>フォルダの指定が正しくありません</source>
        <translation>The folder is not valid</translation>
    </message>
    <message>
        <source>ファイル名が長すぎます</source>
        <translation>The file name is too long</translation>
    </message>
    <message>
        <source>転送を開始できません</source>
        <translation>Cannot start the transfer</translation>
    </message>
    <message>
        <source>イメージファイル名の入力</source>
        <translation>Image file name</translation>
    </message>
    <message>
        <source>%1 は存在しません。
作成しますか?</source>
        <translation>%1 does not exist.
Create it?</translation>
    </message>
    <message>
        <source>指定したファイルを開けません</source>
        <translation>Cannot open the file</translation>
    </message>
    <message>
        <source> 88用システム送信</source>
        <translation> Send the PC-8801 client</translation>
    </message>
    <message>
        <source> ROMファイル受信</source>
        <translation> Receive ROM files</translation>
    </message>
    <message>
        <source> ディスクイメージ受信</source>
        <translation> Receive a disk image</translation>
    </message>
    <message>
        <source> ディスクイメージ送信</source>
        <translation> Send a disk image</translation>
    </message>
    <message>
        <source> 80用初期ローダ送信</source>
        <translation> Send the PC-8001 loader</translation>
    </message>
    <message>
        <source>連続読み込み</source>
        <translation>Read several disks</translation>
    </message>
    <message>
        <source>読み終えるたびに次のディスクを求めます. ディスク名の {n} は 01, 02, ... になります</source>
        <translation>Asks for the next disk after each one. {n} in the disk name becomes 01, 02, ...</translation>
    </message>
    <message>
        <source>続きから読み込む</source>
        <translation>Resume read</translation>
    </message>
    <message>
        <source>転送中は修復できません</source>
        <translation>Cannot repair during a transfer</translation>
    </message>
    <message>
        <source>ディスク番号</source>
        <translation>Disk number</translation>
    </message>
    <message>
        <source>%1 の最後のディスクは読み込みが途中で終わっています.
続きから読み込みますか?</source>
        <translation>The reading of the last disk of %1 did not finish.
Go on from where it stopped?</translation>
    </message>
    <message>
        <source>続きから</source>
        <translation>Go on</translation>
    </message>
    <message>
        <source>最初から読み直す</source>
        <translation>Read it again</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>このディスクの前回の書き戻しはトラック %1 で止まりました.
トラック %1 から再開しますか?</source>
        <translation>The last write-back of this disk stopped at track %1.
Go on from track %1?</translation>
    </message>
    <message>
        <source>トラック %1 から</source>
        <translation>From track %1</translation>
    </message>
    <message>
        <source>最初から</source>
        <translation>From the start</translation>
    </message>
    <message>
        <source>ROM ファイルを %1 に保存しました.</source>
        <translation>Saved the ROM files to %1.</translation>
    </message>
    <message>
        <source>ディスクイメージを %1 に保存しました.</source>
        <translation>Saved the disk image to %1.</translation>
    </message>
</context>
<context>
    <name>rz::MainWindow</name>
    <message>
        <source>ﾌｧｲﾙ(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>設定(&amp;S)...</source>
        <translation>&amp;Settings...</translation>
    </message>
    <message>
        <source>ｱﾌﾟﾘｹｰｼｮﾝの終了(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>動作モード(&amp;M)</source>
        <translation>&amp;Mode</translation>
    </message>
    <message>
        <source>88用システム送信(&amp;B)</source>
        <translation>Send the PC-8801 &amp;client</translation>
    </message>
    <message>
        <source>ROMファイル受信(&amp;S)</source>
        <translation>Receive RO&amp;M files</translation>
    </message>
    <message>
        <source>ディスクイメージ受信(&amp;R)</source>
        <translation>&amp;Receive a disk image</translation>
    </message>
    <message>
        <source>ディスクイメージ送信(&amp;W)</source>
        <translation>&amp;Write a disk image</translation>
    </message>
    <message>
        <source>80用初期ローダ送信(&amp;E)</source>
        <translation>Send the PC-8001 &amp;loader</translation>
    </message>
    <message>
        <source>ﾍﾙﾌﾟ(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>RUDAZEZU2 のﾊﾞｰｼﾞｮﾝ情報(&amp;A)...</source>
        <translation>&amp;About RUDAZEZU2...</translation>
    </message>
    <message>
        <source>RUDAZEZU2のﾊﾞｰｼﾞｮﾝ情報</source>
        <translation>About RUDAZEZU2</translation>
    </message>
    <message>
        <source>開く</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>RUDAZEZU2 ドキュメント (*.rz2)</source>
        <translation>RUDAZEZU2 documents (*.rz2)</translation>
    </message>
    <message>
        <source>すべてのファイル (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>転送中です。中断して終了しますか?</source>
        <translation>A transfer is running. Stop it and quit?</translation>
    </message>
</context>
<context>
    <name>rz::SectorViewDialog</name>
    <message>
        <source>セクタ表示</source>
        <translation>Sectors</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>トラック</source>
        <translation>Track</translation>
    </message>
    <message>
        <source>セクタ</source>
        <translation>Sector</translation>
    </message>
    <message>
        <source>セクタなし</source>
        <translation>No sectors</translation>
    </message>
    <message>
        <source>C %1 H %2 R %3 N %4  %5 バイト  %6</source>
        <translation>C %1 H %2 R %3 N %4  %5 bytes  %6</translation>
    </message>
</context>
<context>
    <name>rz::SetupDialog</name>
    <message>
        <source>開く権限がありません(グループ %1)</source>
        <translation>no permission to open (group %1)</translation>
    </message>
    <message>
        <source>応答待ち %1 ms</source>
        <translation>latency %1 ms</translation>
    </message>
    <message>
        <source>整数を入力してください。</source>
        <translation>Enter a whole number.</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>高速転送</source>
        <translation>Fast transfer</translation>
    </message>
    <message>
        <source>詳細出力</source>
        <translation>Verbose output</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>通信ポート</source>
        <translation>COM port</translation>
    </message>
    <message>
        <source>通信速度</source>
        <translation>Bit rate</translation>
    </message>
    <message>
        <source>再読込回数</source>
        <translation>Rereads</translation>
    </message>
    <message>
        <source>言語</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>(次回の起動から有効)</source>
        <translation>(from the next start)</translation>
    </message>
    <message>
        <source>%1 (既定)</source>
        <translation>%1 (default)</translation>
    </message>
    <message>
        <source>通信ポートには%1～%2を指定してください</source>
        <translation>Give a COM port from %1 to %2</translation>
    </message>
    <message>
        <source>回線エラー時の再試行回数</source>
        <translation>Retries after line errors</translation>
    </message>
</context>
<context>
    <name>rz::TrackMapWidget</name>
    <message>
        <source>未処理</source>
        <translation>Pending</translation>
    </message>
    <message>
        <source>転送中</source>
        <translation>In transfer</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>Good</translation>
    </message>
    <message>
        <source>エラー</source>
        <translation>Errors</translation>
    </message>
    <message>
        <source>削除データ</source>
        <translation>Deleted data</translation>
    </message>
    <message>
        <source>未フォーマット</source>
        <translation>Unformatted</translation>
    </message>
    <message>
        <source>トラック %1 (シリンダ %2, ヘッド %3): %4</source>
        <translation>Track %1 (cylinder %2, head %3): %4</translation>
    </message>
    <message>
        <source>セクタなし</source>
        <translation>No sectors</translation>
    </message>
    <message>
        <source>C  H  R  N  サイズ 状態</source>
        <translation>C  H  R  N  Size State</translation>
    </message>
</context>
</TS>
