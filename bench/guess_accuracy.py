#!/usr/bin/env python3
"""How often zolrc_guess_encoding names the encoding a lyrics file is in.

Public-domain verse (Tang poems, Basho and Issa, Korean sijo and modern poems
out of copyright, French, German and Spanish verse) written as LRC in each
legacy encoding, 1, 2, 4, 12 and 40 lines long, starting at several places in
each text. Prints a confusion table per length: rows the true encoding,
columns what the guess said.

Usage: bench/guess_accuracy.py LIBZOLRC_ENGINE.so
"""
import ctypes
import sys

VERSE = {
    "GB18030": [
        "床前明月光", "疑是地上霜", "举头望明月", "低头思故乡",
        "春眠不觉晓", "处处闻啼鸟", "夜来风雨声", "花落知多少",
        "白日依山尽", "黄河入海流", "欲穷千里目", "更上一层楼",
        "红豆生南国", "春来发几枝", "愿君多采撷", "此物最相思",
        "千山鸟飞绝", "万径人踪灭", "孤舟蓑笠翁", "独钓寒江雪",
        "朝辞白帝彩云间", "千里江陵一日还", "两岸猿声啼不住", "轻舟已过万重山",
    ],
    "BIG5": [
        "床前明月光", "疑是地上霜", "舉頭望明月", "低頭思故鄉",
        "春眠不覺曉", "處處聞啼鳥", "夜來風雨聲", "花落知多少",
        "白日依山盡", "黃河入海流", "欲窮千里目", "更上一層樓",
        "紅豆生南國", "春來發幾枝", "願君多採擷", "此物最相思",
        "千山鳥飛絕", "萬徑人蹤滅", "孤舟蓑笠翁", "獨釣寒江雪",
        "朝辭白帝彩雲間", "千里江陵一日還", "兩岸猿聲啼不住", "輕舟已過萬重山",
    ],
    "SHIFT_JIS": [
        "古池や", "蛙飛び込む", "水の音",
        "夏草や", "兵どもが", "夢の跡",
        "閑さや", "岩にしみ入る", "蝉の声",
        "五月雨を", "あつめて早し", "最上川",
        "荒海や", "佐渡によこたふ", "天河",
        "菜の花や", "月は東に", "日は西に",
        "やせ蛙", "まけるな一茶", "これにあり",
        "旅に病んで", "夢は枯野を", "かけ廻る",
    ],
    "EUC-KR": [
        "이 몸이 죽고 죽어 일백 번 고쳐 죽어", "백골이 진토되어 넋이라도 있고 없고",
        "임 향한 일편단심이야 가실 줄이 있으랴",
        "청산리 벽계수야 수이 감을 자랑 마라", "일도 창해하면 다시 오기 어려워라",
        "명월이 만공산하니 쉬어 간들 어떠리",
        "나 보기가 역겨워", "가실 때에는", "말없이 고이 보내 드리우리다",
        "영변에 약산", "진달래꽃", "아름 따다 가실 길에 뿌리우리다",
        "죽는 날까지 하늘을 우러러", "한 점 부끄럼이 없기를", "잎새에 이는 바람에도",
        "나는 괴로워했다", "별을 노래하는 마음으로", "모든 죽어가는 것을 사랑해야지",
    ],
    "WINDOWS-1252": [
        "Les sanglots longs", "Des violons", "De l'automne", "Blessent mon cœur",
        "D'une langueur", "Monotone.",
        "Demain, dès l'aube, à l'heure où blanchit la campagne,",
        "Je partirai. Vois-tu, je sais que tu m'attends.",
        "J'irai par la forêt, j'irai par la montagne.",
        "Über allen Gipfeln", "Ist Ruh',", "In allen Wipfeln", "Spürest du",
        "Kaum einen Hauch;", "Die Vögelein schweigen im Walde.",
        "¿Qué es poesía?, dices mientras clavas", "en mi pupila tu pupila azul.",
        "¿Qué es poesía? ¿Y tú me lo preguntas?", "Poesía... eres tú.",
        "Il pleure dans mon cœur", "Comme il pleut sur la ville ;",
        "Quelle est cette langueur", "Qui pénètre mon cœur ?",
        "La fenêtre s'ouvre sur l'été",
    ],
}
LENGTHS = [1, 2, 4, 12, 40]
STARTS = 6  # texts per encoding and length, each from another place in the verse
ORDER = list(VERSE)


def song(encoding, start, n):
    lines = VERSE[encoding]
    out = []
    for k in range(n):
        t = 1000 * (5 + 4 * k)
        out.append("[%02d:%02d.%02d]%s\n" % (t // 60000, t // 1000 % 60, t % 1000 // 10, lines[(start + k) % len(lines)]))
    return "".join(out).encode(encoding.lower().replace("windows-", "cp"))


def main():
    lib = ctypes.CDLL(sys.argv[1])
    lib.zolrc_guess_encoding.restype = ctypes.c_char_p
    lib.zolrc_guess_encoding.argtypes = [ctypes.c_char_p, ctypes.c_size_t]
    total = right = 0
    for n in LENGTHS:
        cols = ORDER + ["other"]
        print("\n%d line%s | " % (n, "" if n == 1 else "s") + " | ".join(cols))
        print("|".join(["---"] * (len(cols) + 1)))
        for enc in ORDER:
            counts = dict.fromkeys(cols, 0)
            for start in range(STARTS):
                data = song(enc, start * 3, n)
                if data.isascii():
                    counts["ascii"] = counts.get("ascii", 0) + 1  # the same in every encoding: no truth to find
                    continue
                got = lib.zolrc_guess_encoding(data, len(data))
                name = got.decode() if got else "none"
                counts[name if name in counts else "other"] += 1
                total += 1
                right += name == enc
            ascii_note = " (%d ASCII-only left out)" % counts["ascii"] if "ascii" in counts else ""
            print(enc + " | " + " | ".join(str(counts[c]) for c in cols) + ascii_note)
    print("\nright: %d of %d" % (right, total))


if __name__ == "__main__":
    main()
