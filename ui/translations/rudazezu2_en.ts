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
    <message>
        <source>検査...</source>
        <translation>Check...</translation>
    </message>
    <message>
        <source>分割</source>
        <translation>Split</translation>
    </message>
    <message>
        <source>結合...</source>
        <translation>Merge...</translation>
    </message>
    <message>
        <source>取り込み...</source>
        <translation>Import...</translation>
    </message>
    <message>
        <source>ファイルの全ディスクを検査し, 直せるところは直したコピーを作ります</source>
        <translation>Checks every disk of the file and makes a mended copy of what can be mended</translation>
    </message>
    <message>
        <source>ディスクを 1 枚ずつ別のファイル (名前-01.D88, ...) にします</source>
        <translation>Writes every disk into a file of its own (NAME-01.D88, ...)</translation>
    </message>
    <message>
        <source>このファイルと選んだファイルのディスクを新しいファイルにまとめます</source>
        <translation>Writes the disks of this file and of the chosen files into a new file</translation>
    </message>
    <message>
        <source>ベタイメージ (.2D, .2DD, .2HD) から D88 ファイルを作ります</source>
        <translation>Makes a D88 file of a raw image (.2D, .2DD, .2HD)</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ全体:</source>
        <translation>Whole file:</translation>
    </message>
    <message>
        <source>%1-%2 番地 (先頭 4 バイトはアドレス)</source>
        <translation>Addresses %1-%2 (the first 4 bytes hold them)</translation>
    </message>
    <message>
        <source>ディスク %1: %2</source>
        <translation>disk %1: %2</translation>
    </message>
    <message>
        <source>%1: ディスク %2 枚, おかしなところはありません.</source>
        <translation>%1: %2 disks, nothing odd.</translation>
    </message>
    <message>
        <source>%1 におかしなところがあります:
%2

直したコピーを作りますか?</source>
        <translation>%1 has odd things:
%2

Make a mended copy?</translation>
    </message>
    <message>
        <source>%1 を読み込めません.</source>
        <translation>Cannot read %1.</translation>
    </message>
    <message>
        <source>%1 は直せません: %2</source>
        <translation>%1 cannot be mended: %2</translation>
    </message>
    <message>
        <source>直したコピーの保存</source>
        <translation>Save the mended copy</translation>
    </message>
    <message>
        <source>%1 は読み込むファイルそのものです.</source>
        <translation>%1 is the file being read.</translation>
    </message>
    <message>
        <source>直せないところが残るため %1 は作りませんでした:
%2</source>
        <translation>%1 was not made: what cannot be mended remains:
%2</translation>
    </message>
    <message>
        <source>%1 を直して %2 に書きました:
%3</source>
        <translation>Mended %1 into %2:
%3</translation>
    </message>
    <message>
        <source>%1 にディスクはありません.</source>
        <translation>%1 holds no disks.</translation>
    </message>
    <message>
        <source>%1 枚のディスクを 1 枚ずつ別のファイル (%2) にします.
よろしいですか?</source>
        <translation>Write each of the %1 disks into a file of its own (%2)?</translation>
    </message>
    <message>
        <source>%1 枚のディスクを別々のファイルにしました:
%2</source>
        <translation>Wrote %1 disks into files of their own:
%2</translation>
    </message>
    <message>
        <source>結合するファイル</source>
        <translation>Files to merge</translation>
    </message>
    <message>
        <source>結合したファイルの保存</source>
        <translation>Save the merged file</translation>
    </message>
    <message>
        <source>%1 個のファイルのディスクを %2 にまとめました.</source>
        <translation>Merged the disks of %1 files into %2.</translation>
    </message>
    <message>
        <source>取り込むベタイメージ</source>
        <translation>Raw image to import</translation>
    </message>
    <message>
        <source>ベタイメージの取り込み</source>
        <translation>Import a raw image</translation>
    </message>
    <message>
        <source>メディア:</source>
        <translation>Media:</translation>
    </message>
    <message>
        <source>取り込んだディスクの保存</source>
        <translation>Save the imported disk</translation>
    </message>
    <message>
        <source>ベタイメージ %1 を %2 のディスクにしました.</source>
        <translation>Made raw image %1 into the disk of %2.</translation>
    </message>
    <message>
        <source>フォーマットされていないトラックのセクタを 00h で埋めて出力しますか?</source>
        <translation>Write the sectors of the unformatted tracks as 00h bytes?</translation>
    </message>
    <message>
        <source>新規ディスク...</source>
        <translation>New disk...</translation>
    </message>
    <message>
        <source>空のディスクをファイルの最後に加えます</source>
        <translation>Adds a blank disk at the end of the file</translation>
    </message>
    <message>
        <source>ファイルをここにドロップするとディスクに書き込みます</source>
        <translation>Drop files here to write them into the disk</translation>
    </message>
    <message>
        <source>ディスクのレコードが読めません</source>
        <translation>the disk&apos;s records cannot be read</translation>
    </message>
    <message>
        <source>ディスクに N88-DISK BASIC のファイルシステムがありません</source>
        <translation>the disk has no N88-DISK BASIC file system</translation>
    </message>
    <message>
        <source>ファイルシステムが壊れています</source>
        <translation>the file system is damaged</translation>
    </message>
    <message>
        <source>ディスクにプロテクトが設定されています</source>
        <translation>the disk is write-protected</translation>
    </message>
    <message>
        <source>ファイル名にできない名前です</source>
        <translation>the name cannot be a file name</translation>
    </message>
    <message>
        <source>同じ名前のファイルがあります</source>
        <translation>a file of that name is there</translation>
    </message>
    <message>
        <source>その名前のファイルはありません</source>
        <translation>no file has that name</translation>
    </message>
    <message>
        <source>ファイルが書き込み禁止になっています</source>
        <translation>the file is write-protected</translation>
    </message>
    <message>
        <source>ディスクの空きが足りません</source>
        <translation>the disk has not enough free space</translation>
    </message>
    <message>
        <source>ディレクトリに空きがありません</source>
        <translation>the directory has no free entry</translation>
    </message>
    <message>
        <source>ファイルの中身をその種類では書き込めません</source>
        <translation>the file&apos;s contents cannot be written as that kind</translation>
    </message>
    <message>
        <source>%1: %2.
ディスクは変えていません.</source>
        <translation>%1: %2.
The disk was not changed.</translation>
    </message>
    <message>
        <source>ファイルの種類</source>
        <translation>Kind of file</translation>
    </message>
    <message>
        <source>%1 の種類が分かりません. 書き込む種類:</source>
        <translation>The kind of %1 cannot be told. Write it as:</translation>
    </message>
    <message>
        <source>機械語のロードアドレス</source>
        <translation>Load address of the machine code</translation>
    </message>
    <message>
        <source>%1 を読み込む番地 (&amp;HC000, 0xC000 または 10 進):</source>
        <translation>Address to load %1 at (&amp;HC000, 0xC000 or decimal):</translation>
    </message>
    <message>
        <source>番地は 0 から &amp;HFFFF までです: %1</source>
        <translation>An address is from 0 to &amp;HFFFF: %1</translation>
    </message>
    <message>
        <source>%1 はこのディスクイメージのファイルそのものです.</source>
        <translation>%1 is this disk image file itself.</translation>
    </message>
    <message>
        <source>%1 はディスクのファイル名にできません (名前は 6 文字, 拡張子は 3 文字まで).
(%2)</source>
        <translation>%1 cannot be a file name on the disk (up to 6 characters of name and 3 of extension).
(%2)</translation>
    </message>
    <message>
        <source>%1 はその種類では書き込めません.
ディスクは変えていません.
(%2)</source>
        <translation>%1 cannot be written as that kind.
The disk was not changed.
(%2)</translation>
    </message>
    <message>
        <source>%1 は既にディスク %2 にあります.
置き換えますか?</source>
        <translation>%1 is already on disk %2.
Replace it?</translation>
    </message>
    <message>
        <source>%1 をディスク %2 に書き込めません</source>
        <translation>Cannot write %1 into disk %2</translation>
    </message>
    <message>
        <source>%1 をディスク %2 から削除します.
よろしいですか?</source>
        <translation>Delete %1 from disk %2?</translation>
    </message>
    <message>
        <source>%1 を削除できません</source>
        <translation>Cannot delete %1</translation>
    </message>
    <message>
        <source>ファイル名の変更</source>
        <translation>Rename file</translation>
    </message>
    <message>
        <source>%1 の新しい名前 (名前 6 文字, 拡張子 3 文字まで):</source>
        <translation>New name of %1 (up to 6 characters of name and 3 of extension):</translation>
    </message>
    <message>
        <source>%1 の名前を変更できません</source>
        <translation>Cannot rename %1</translation>
    </message>
    <message>
        <source>%1 は %2 バイトあり, ディスクに入りきりません.
ディスクは変えていません.</source>
        <translation>%1 is %2 bytes, more than a disk holds.
The disk was not changed.</translation>
    </message>
</context>
<context>
    <name>rz::LogList</name>
    <message>
        <source>コピー</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>すべてコピー</source>
        <translation>Copy all</translation>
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
    <message>
        <source>使い方(&amp;H)...</source>
        <translation>&amp;How to use...</translation>
    </message>
    <message>
        <source>使い方</source>
        <translation>How to use</translation>
    </message>
    <message>
        <source>&lt;h3&gt;使い方&lt;/h3&gt;&lt;p&gt;PC-8801 で転送用のプログラムを動かし, RS-232C ケーブルでつないでから:&lt;/p&gt;&lt;ol&gt;&lt;li&gt;&lt;b&gt;ﾌｧｲﾙ → 設定&lt;/b&gt; で通信ポート (と使うデバイス), 通信速度, 高速転送を選びます. &lt;b&gt;接続テスト&lt;/b&gt; でつながっているかを確かめられます.&lt;/li&gt;&lt;li&gt;&lt;b&gt;動作モード&lt;/b&gt; を選びます: 88用システム送信 (最初に一度), ディスクイメージ受信 (フロッピーを D88 ファイルへ), ディスクイメージ送信 (D88 ファイルのディスクをフロッピーへ), ROMファイル受信, 80用初期ローダ送信.&lt;/li&gt;&lt;li&gt;出力フォルダ, ファイル名 (.D88 は自動で付きます), ディスク名 (受信) またはディスク番号 (送信), ドライブとメディアを入れて &lt;b&gt;実行&lt;/b&gt; を押します. &lt;b&gt;中断&lt;/b&gt; で止められます.&lt;/li&gt;&lt;/ol&gt;&lt;p&gt;ディスク名の横の &lt;b&gt;...&lt;/b&gt; はファイルのディスク一覧です: 名前変更, プロテクト, 削除, 抽出, RAW出力, 修復, 検査と修正, 分割, 結合, RAWイメージの取り込み, 新規ディスクの追加ができます. N88-DISK BASIC のディスクでは ファイルの保存, 書き込み (ﾌｧｲﾙ タブへファイルをドロップ), 削除と名前変更 (右クリック) ができます.&lt;/p&gt;&lt;p&gt;ログの行は選んでコピーできます (Ctrl+C, 右クリックで すべてコピー).&lt;/p&gt;&lt;p&gt;詳しくは README (インストールしたものでは /usr/share/doc/rudazezu2/README.md) の 「The window」の節と, コマンドライン rudazezu2-cli の説明を見てください.&lt;/p&gt;</source>
        <translation>&lt;h3&gt;How to use&lt;/h3&gt;&lt;p&gt;Run the transfer program on the PC-8801 and join the machines with an RS-232C cable, then:&lt;/p&gt;&lt;ol&gt;&lt;li&gt;In &lt;b&gt;File → Settings&lt;/b&gt; choose the COM port (and its device), the bit rate and fast transfer. &lt;b&gt;Connection test&lt;/b&gt; tells whether the line works.&lt;/li&gt;&lt;li&gt;Choose the &lt;b&gt;Mode&lt;/b&gt;: send the PC-8801 client (once, first), receive a disk image (floppy to D88 file), send a disk image (a disk of a D88 file to a floppy), receive ROM files, send the PC-8001 loader.&lt;/li&gt;&lt;li&gt;Fill in the output folder, the file name (.D88 is added), the disk name (receive) or disk number (send), the drive and the media, and press &lt;b&gt;Run&lt;/b&gt;. &lt;b&gt;Stop&lt;/b&gt; ends a job.&lt;/li&gt;&lt;/ol&gt;&lt;p&gt;The &lt;b&gt;...&lt;/b&gt; beside the disk name lists the disks of the file: rename, protect, delete, extract, export raw, repair, check and mend, split, merge, import a raw image and add a new disk. On an N88-DISK BASIC disk it saves files, writes files into it (drop them on the Files tab), deletes and renames them (right-click).&lt;/p&gt;&lt;p&gt;The log&apos;s lines can be selected and copied (Ctrl+C; right-click for Copy all).&lt;/p&gt;&lt;p&gt;The README (installed: /usr/share/doc/rudazezu2/README.md), its section &quot;The window&quot;, and the description of the command line rudazezu2-cli say more.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>rz::NewDiskDialog</name>
    <message>
        <source>新しいディスク</source>
        <translation>New disk</translation>
    </message>
    <message>
        <source>N88-DISK BASIC のファイルシステムを作る</source>
        <translation>Make an N88-DISK BASIC file system</translation>
    </message>
    <message>
        <source>ディスク名:</source>
        <translation>Disk name:</translation>
    </message>
    <message>
        <source>メディア:</source>
        <translation>Media:</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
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
    <message>
        <source>漢字1</source>
        <translation>Kanji 1</translation>
    </message>
    <message>
        <source>漢字2</source>
        <translation>Kanji 2</translation>
    </message>
    <message>
        <source>辞書</source>
        <translation>Dictionary</translation>
    </message>
    <message>
        <source>なし</source>
        <translation>none</translation>
    </message>
    <message>
        <source>接続テスト</source>
        <translation>Connection test</translation>
    </message>
    <message>
        <source>ポートの状態</source>
        <translation>Port state</translation>
    </message>
    <message>
        <source>接続テスト: 表示中のポートと速度でクライアントにつなぎます. ポートの状態: CTS, DSR, DCD の信号線を読みます.</source>
        <translation>Connection test: connects to the client with the port and rate shown. Port state: reads the CTS, DSR and DCD lines.</translation>
    </message>
    <message>
        <source>転送中はテストできません</source>
        <translation>Not while a transfer runs</translation>
    </message>
    <message>
        <source>接続しています...</source>
        <translation>Connecting...</translation>
    </message>
    <message>
        <source>接続できました.
クライアントのバージョン: %1.%2
ドライブ: %3
ROM: %4
高速転送: %5</source>
        <translation>Connected.
Client version: %1.%2
Drives: %3
ROMs: %4
Fast transfer: %5</translation>
    </message>
    <message>
        <source>2HD (2D, 2DD, 2HD のメディア)</source>
        <translation>2HD (2D, 2DD and 2HD media)</translation>
    </message>
    <message>
        <source>2D (2D のメディアのみ)</source>
        <translation>2D (2D media only)</translation>
    </message>
    <message>
        <source>使います (返信は速度の 2 倍)</source>
        <translation>used (replies at twice the rate)</translation>
    </message>
    <message>
        <source>使いません</source>
        <translation>not used</translation>
    </message>
    <message>
        <source>接続できません (%1). ケーブル, ポート, 速度と, 88 でクライアントが動いているかを確かめてください.</source>
        <translation>Cannot connect (%1). Check the cable, the port, the rate, and that the client runs on the PC-8801.</translation>
    </message>
    <message>
        <source>%1 を開けません: %2</source>
        <translation>Cannot open %1: %2</translation>
    </message>
    <message>
        <source>%1 はシリアルポートではありません.</source>
        <translation>%1 is not a serial port.</translation>
    </message>
    <message>
        <source>CTS が off です: 相手側がこのポートの送信を止めています (RTS/CTS). ケーブルを確かめてください.</source>
        <translation>CTS is off: the other side does not let this port send (RTS/CTS). Check the cable.</translation>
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
