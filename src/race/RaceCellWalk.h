#pragma once
// The combination cells of one bet type among the registered runners, in the
// order the race calculations visit them: outer numbers slowest, each upward.
// 枠連 covers brackets b <= c (same-bracket pairs on the diagonal); 馬連, ワイド
// and ３連複 ascending numbers; 馬単 and ３連単 every ordered combination,
// repeated numbers included (such cells never hold odds).
#include <cstdint>

#include "race/ClassRace.h"

// The cell of one combination, numbers as the table stores them (ascending
// for 枠連, 馬連, ワイド and ３連複; finishing order for 馬単 and ３連単). Bet
// types above 7 are ３連単. ERangeError for a number outside the table.
inline TKumibanCell& KumibanCellOf(TKumibanSet& set, uint8_t kakeshiki, int a, int b, int c) {
    switch (kakeshiki) {
        case 1:
            return set.Tansho[a];
        case 2:
            return set.Fukusho[a];
        case 3:
            return set.Wakuren[a][b];
        case 4:
            return set.Umaren[a][b];
        case 5:
            return set.Wide[a][b];
        case 6:
            return set.Umatan[a][b];
        case 7:
            return set.Sanrenpuku[a][b][c];
        default:
            return set.Sanrentan[a][b][c];
    }
}

template <typename F>
void ForEachKumibanCell(TKumibanSet& set, uint8_t kakeshiki, int tosu, F&& visit) {
    switch (kakeshiki) {
        case 1:
            set.Tansho.ForRange(1, tosu, visit);
            break;
        case 2:
            set.Fukusho.ForRange(1, tosu, visit);
            break;
        case 3:
            for (int b = 1; b <= 8; ++b) set.Wakuren[b].ForRange(b, 8, visit);
            break;
        case 4:
        case 5: {
            auto& table = kakeshiki == 4 ? set.Umaren : set.Wide;
            for (int i = 1; i < tosu; ++i) table[i].ForRange(i + 1, tosu, visit);
            break;
        }
        case 6:
            for (int i = 1; i <= tosu; ++i) set.Umatan[i].ForRange(1, tosu, visit);
            break;
        case 7:
            for (int i = 1; i <= tosu; ++i)
                for (int j = i + 1; j < tosu; ++j) set.Sanrenpuku[i][j].ForRange(j + 1, tosu, visit);
            break;
        case 8:
            for (int i = 1; i <= tosu; ++i)
                for (int j = 1; j <= tosu; ++j) set.Sanrentan[i][j].ForRange(1, tosu, visit);
            break;
        default:
            break;
    }
}
