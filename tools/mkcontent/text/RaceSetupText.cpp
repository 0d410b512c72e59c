/*
 * Produces the texts for setting up a race and for the championship from two sources: a fixed
 * table of translated rows, and blade names made at run time from a short list of ids.
 * AppendRaceSetupText first builds the blade lines in a cMadeLines, then passes both sets to
 * AppendTextLines, fixed rows first. The made lines point at strings owned by that cMadeLines, so
 * it has to stay alive until the second call has returned. The tables are constant, and no state
 * outlives a call.
 */
#include "tools/mkcontent/text/RaceSetupText.h"

#include "tools/mkcontent/text/LocalisedText.h"

#include <cctype>
#include <deque>
#include <iterator>
#include <vector>

namespace {

// The columns are the key, then English, French, German, Spanish and Italian, the same order the
// blade templates follow. Accented letters are single bytes, for example "\xE9" in
// "Maniabilit\xE9". A literal is split after an escape when the next character is a hex digit: in
// "Pouss\xE9" "e" the final "e" would otherwise be read as part of the escape, giving a value too
// large for a char. Keep such splits when editing a text, and add one when a new wording puts a
// digit or a letter from a to f there.
const sTextLine kText[] = {
    {"player_title", "Choose your pilot", "Choisissez votre pilote", "W\xE4hle deinen Piloten", "Elige a tu piloto", "Scegli il tuo pilota"},
    {"player_statistics", "Statistics", "Statistiques", "Werte", "Estad\xEDsticas", "Statistiche"},
    {"speed_stat", "Speed", "Vitesse", "Tempo", "Velocidad", "Velocit\xE0"},
    {"armour_stat", "Armour", "Blindage", "Panzerung", "Blindaje", "Corazza"},
    {"weight_stat", "Weight", "Poids", "Gewicht", "Peso", "Peso"},
    {"thrust_stat", "Thrust", "Pouss\xE9" "e", "Schub", "Empuje", "Spinta"},
    {"handling_stat", "Handling", "Maniabilit\xE9", "Handling", "Manejo", "Manovrabilit\xE0"},
    {"skid_stat", "Grip", "Adh\xE9rence", "Haftung", "Agarre", "Aderenza"},
    {"player_character", "Pilot", "Pilote", "Pilot", "Piloto", "Pilota"},
    {"character_unknown", "An unknown pilot", "Un pilote inconnu", "Ein unbekannter Pilot", "Un piloto desconocido", "Un pilota sconosciuto"},
    {"auto_gears", "Automatic gears", "Bo\xEEte automatique", "Automatikgetriebe", "Cambio autom\xE1tico", "Cambio automatico"},
    {"auto_gears_sub", "The blade shifts by itself", "La lame change de vitesse toute seule", "Die Klinge schaltet von selbst", "La hoja cambia de marcha sola", "La lama cambia marcia da sola"},
    {"manual_gears", "Manual gears", "Bo\xEEte manuelle", "Schaltgetriebe", "Cambio manual", "Cambio manuale"},
    {"manual_gears_sub", "You shift up and down yourself", "Vous passez les vitesses vous-m\xEAme", "Du schaltest selbst hoch und runter", "T\xFA cambias de marcha", "Cambi marcia da solo"},
    {"gui_hidden", "Hidden", "Cach\xE9", "Verborgen", "Oculto", "Nascosto"},
    {"gui_hidden_sub", "Keep racing to reveal it", "Continuez \xE0 courir pour le d\xE9" "couvrir", "Fahre weiter, um es aufzudecken", "Sigue corriendo para descubrirlo", "Continua a correre per scoprirlo"},
    {"track_title", "Choose a track", "Choisissez un circuit", "W\xE4hle eine Strecke", "Elige un circuito", "Scegli un circuito"},
    {"gui_hide_records", "Hide records", "Masquer les records", "Rekorde ausblenden", "Ocultar r\xE9" "cords", "Nascondi record"},
    {"gui_show_records", "Records", "Records", "Rekorde", "R\xE9" "cords", "Record"},
    {"track_hidden_unlock_hint", "Win medals in the championship to open this track", "Gagnez des m\xE9" "dailles au championnat pour ouvrir ce circuit", "Gewinne Medaillen in der Meisterschaft, um diese Strecke zu \xF6" "ffnen", "Gana medallas en el campeonato para abrir este circuito", "Vinci medaglie nel campionato per aprire questo circuito"},
    {"lap_select_two", "Two laps", "Deux tours", "Zwei Runden", "Dos vueltas", "Due giri"},
    {"lap_select_two_sub", "A short sprint", "Un court sprint", "Ein kurzer Sprint", "Un sprint corto", "Uno sprint breve"},
    {"lap_select_three", "Three laps", "Trois tours", "Drei Runden", "Tres vueltas", "Tre giri"},
    {"lap_select_three_sub", "A quick race", "Une course rapide", "Ein schnelles Rennen", "Una carrera r\xE1pida", "Una gara veloce"},
    {"lap_select_five", "Five laps", "Cinq tours", "F\xFCnf Runden", "Cinco vueltas", "Cinque giri"},
    {"lap_select_five_sub", "The usual distance", "La distance habituelle", "Die \xFC" "bliche Distanz", "La distancia habitual", "La distanza abituale"},
    {"lap_select_ten", "Ten laps", "Dix tours", "Zehn Runden", "Diez vueltas", "Dieci giri"},
    {"lap_select_ten_sub", "A long race", "Une longue course", "Ein langes Rennen", "Una carrera larga", "Una gara lunga"},
    {"lap_select_twenty", "Twenty laps", "Vingt tours", "Zwanzig Runden", "Veinte vueltas", "Venti giri"},
    {"lap_select_twenty_sub", "A test of endurance", "Une \xE9preuve d'endurance", "Eine Ausdauerprobe", "Una prueba de resistencia", "Una prova di resistenza"},
    {"lap_select_thirty", "Thirty laps", "Trente tours", "Drei\xDFig Runden", "Treinta vueltas", "Trenta giri"},
    {"lap_select_thirty_sub", "Only for the bravest", "Seulement pour les plus braves", "Nur f\xFCr die Mutigsten", "Solo para los m\xE1s valientes", "Solo per i pi\xF9 coraggiosi"},
    {"quick_lap_select_title", "Choose the laps", "Choisissez les tours", "W\xE4hle die Runden", "Elige las vueltas", "Scegli i giri"},
    {"ai_select_novaris", "Novaris league", "Ligue Novaris", "Novaris-Liga", "Liga Novaris", "Lega Novaris"},
    {"ai_select_novaris_sub", "Rivals for beginners", "Des rivaux pour d\xE9" "butants", "Gegner f\xFCr Anf\xE4nger", "Rivales para principiantes", "Avversari per principianti"},
    {"ai_select_altaris", "Altaris league", "Ligue Altaris", "Altaris-Liga", "Liga Altaris", "Lega Altaris"},
    {"ai_select_altaris_sub", "Rivals who know the tracks", "Des rivaux qui connaissent les circuits", "Gegner, die die Strecken kennen", "Rivales que conocen los circuitos", "Avversari che conoscono i circuiti"},
    {"ai_select_quintavale", "Quintavale league", "Ligue Quintavale", "Quintavale-Liga", "Liga Quintavale", "Lega Quintavale"},
    {"ai_select_quintavale_sub", "The fastest rivals of all", "Les rivaux les plus rapides", "Die schnellsten Gegner", "Los rivales m\xE1s r\xE1pidos", "Gli avversari pi\xF9 veloci"},
    {"quick_ai_skill_select_title", "Choose your rivals", "Choisissez vos rivaux", "W\xE4hle deine Gegner", "Elige a tus rivales", "Scegli i tuoi avversari"},
    {"event_select_title", "Championship", "Championnat", "Meisterschaft", "Campeonato", "Campionato"},
    {"champ_y_options", "Options", "Options", "Optionen", "Opciones", "Opzioni"},
    {"event_visible_unlock_hint", "Win medals in earlier events to open this event", "Gagnez des m\xE9" "dailles aux \xE9preuves pr\xE9" "c\xE9" "dentes pour ouvrir celle-ci", "Gewinne Medaillen in fr\xFCheren Wettbewerben, um diesen zu \xF6" "ffnen", "Gana medallas en pruebas anteriores para abrir esta", "Vinci medaglie nelle prove precedenti per aprire questa"},
    {"event_hidden_unlock_hint", "An event still to be discovered", "Une \xE9preuve encore \xE0 d\xE9" "couvrir", "Ein noch unentdeckter Wettbewerb", "Una prueba a\xFAn por descubrir", "Una prova ancora da scoprire"},
    {"unlocked_bonus", "Bonus unlocked", "Bonus d\xE9" "bloqu\xE9", "Bonus freigeschaltet", "Extra desbloqueado", "Extra sbloccato"},
    {"unlocked_category", "Gallery opened", "Galerie ouverte", "Galerie ge\xF6" "ffnet", "Galer\xED" "a abierta", "Galleria aperta"},
    {"unlocked_character", "New pilot", "Nouveau pilote", "Neuer Pilot", "Nuevo piloto", "Nuovo pilota"},
    {"unlocked_event", "New event", "Nouvelle \xE9preuve", "Neuer Wettbewerb", "Nueva prueba", "Nuova prova"},
    {"unlocked_track", "New track", "Nouveau circuit", "Neue Strecke", "Nuevo circuito", "Nuovo circuito"},
    {"gui_saving", "Saving", "Sauvegarde", "Speichern", "Guardando", "Salvataggio"},
    {"gui_saving_profile", "Saving your profile. Please wait.", "Sauvegarde de votre profil. Veuillez patienter.", "Dein Profil wird gespeichert. Bitte warten.", "Guardando tu perfil. Espera, por favor.", "Salvataggio del profilo. Attendere prego."},
    {"race_not_started", "The race cannot start", "La course ne peut pas commencer", "Das Rennen kann nicht starten", "La carrera no puede empezar", "La gara non pu\xF2 iniziare"},
    {"event_no_race", "This event holds no race", "Cette \xE9preuve ne contient aucune course", "Dieser Wettbewerb enth\xE4lt kein Rennen", "Esta prueba no contiene ninguna carrera", "Questa prova non contiene alcuna gara"},
    {"race_track_not_loaded", "This track could not be loaded", "Ce circuit n'a pas pu \xEAtre charg\xE9", "Diese Strecke konnte nicht geladen werden", "No se pudo cargar este circuito", "Impossibile caricare questo circuito"},
    {"champ_options", "Championship options", "Options du championnat", "Meisterschaftsoptionen", "Opciones del campeonato", "Opzioni del campionato"},
    {"champ_options_change_blade", "Change blade", "Changer de lame", "Klinge wechseln", "Cambiar de hoja", "Cambia lama"},
    {"champ_options_change_options", "Change options", "Changer les options", "Optionen \xE4ndern", "Cambiar opciones", "Cambia opzioni"},
    // The event panel.
    {"event_complete", "Event complete", "\xC9preuve termin\xE9" "e", "Veranstaltung abgeschlossen", "Prueba completada", "Evento completato"},
    {"gui_races_remaining", "Races without a medal", "Courses sans m\xE9" "daille", "Rennen ohne Medaille", "Carreras sin medalla", "Gare senza medaglia"},
    {"gui_medal_summery", "Medals won", "M\xE9" "dailles gagn\xE9" "es", "Gewonnene Medaillen", "Medallas ganadas", "Medaglie vinte"},
    {"gui_medal", "Medal", "M\xE9" "daille", "Medaille", "Medalla", "Medaglia"},
    {"gui_none", "None", "Aucune", "Keine", "Ninguna", "Nessuna"},
    {"gui_number_racers", "Racers", "Concurrents", "Fahrer", "Pilotos", "Piloti"},
    {"gui_time_of_day", "Time of day", "Heure", "Tageszeit", "Hora del d\xED" "a", "Ora del giorno"},
    {"time_of_day_morning", "Morning", "Matin", "Morgen", "Ma\xF1" "ana", "Mattina"},
    {"time_of_day_afternoon", "Afternoon", "Apr\xE8" "s-midi", "Nachmittag", "Tarde", "Pomeriggio"},
    {"time_of_day_evening", "Evening", "Soir", "Abend", "Anochecer", "Sera"},
    {"time_of_day_night", "Night", "Nuit", "Nacht", "Noche", "Notte"},
    {"gui_next_target", "Next target", "Prochain objectif", "N\xE4" "chstes Ziel", "Siguiente objetivo", "Prossimo obiettivo"},
    {"gui_laps", "Laps", "Tours", "Runden", "Vueltas", "Giri"},
    {"event_hidden", "Hidden event", "\xC9preuve cach\xE9" "e", "Verborgene Veranstaltung", "Prueba oculta", "Evento nascosto"},
    // The championship's events.
    {"event_hot_lap_1", "Hot Lap I", "Tour chrono I", "Hot Lap I", "Vuelta r\xE1pida I", "Giro veloce I"},
    {"event_hot_lap_1_flavour", "One lap of Dud-Azu against the clock", "Un tour de Dud-Azu contre la montre", "Eine Runde Dud-Azu gegen die Uhr", "Una vuelta a Dud-Azu contra el reloj", "Un giro di Dud-Azu contro il tempo"},
    {"event_circuit_1", "Circuit I", "Circuit I", "Rundkurs I", "Circuito I", "Circuito I"},
    {"event_circuit_1_flavour", "Three laps of Raridaza against seven rivals", "Trois tours de Raridaza contre sept rivaux", "Drei Runden Raridaza gegen sieben Gegner", "Tres vueltas a Raridaza contra siete rivales", "Tre giri di Raridaza contro sette rivali"},
    {"event_challenge_1", "Challenge I", "D\xE9" "fi I", "Herausforderung I", "Desaf\xEDo I", "Sfida I"},
    {"event_challenge_1_flavour", "Beat the leader on Dud-Azu Narrows", "Battez le meneur sur le D\xE9troit de Dud-Azu", "Schlage den F\xFChrenden auf der Dud-Azu-Enge", "Vence al l\xED" "der en el Estrecho de Dud-Azu", "Batti il primo sullo Stretto di Dud-Azu"},
    {"event_cup_1", "Cup I", "Coupe I", "Pokal I", "Copa I", "Coppa I"},
    {"event_cup_1_flavour", "Three tracks, one cup", "Trois circuits, une coupe", "Drei Strecken, ein Pokal", "Tres circuitos, una copa", "Tre circuiti, una coppa"},
    {"event_hardcore_1", "Hardcore I", "Extr\xEAme I", "Hardcore I", "Extremo I", "Estremo I"},
    {"event_hardcore_1_flavour", "No room for mistakes on Raridaza Narrows", "Aucune erreur permise sur le D\xE9troit de Raridaza", "Kein Platz f\xFCr Fehler auf der Raridaza-Enge", "Sin margen de error en el Estrecho de Raridaza", "Nessun errore ammesso sullo Stretto di Raridaza"},
    {"event_eliminator_1", "Eliminator I", "\xC9liminatoire I", "Ausscheidung I", "Eliminatoria I", "Eliminazione I"},
    {"event_eliminator_1_flavour", "The last blade of each lap is out", "La derni\xE8re lame de chaque tour est \xE9limin\xE9" "e", "Die letzte Klinge jeder Runde scheidet aus", "La \xFAltima hoja de cada vuelta queda fuera", "L'ultima lama di ogni giro \xE8 eliminata"},
    {"event_circuit_2", "Circuit II", "Circuit II", "Rundkurs II", "Circuito II", "Circuito II"},
    {"event_circuit_2_flavour", "Four laps of Raridaza Narrows against faster rivals", "Quatre tours du D\xE9troit de Raridaza contre des rivaux plus rapides", "Vier Runden Raridaza-Enge gegen schnellere Gegner", "Cuatro vueltas al Estrecho de Raridaza contra rivales m\xE1s r\xE1pidos", "Quattro giri dello Stretto di Raridaza contro rivali pi\xF9 veloci"},
    {"event_hot_lap_2", "Hot Lap II", "Tour chrono II", "Hot Lap II", "Vuelta r\xE1pida II", "Giro veloce II"},
    {"event_hot_lap_2_flavour", "A perfect lap of Raridaza", "Un tour parfait de Raridaza", "Eine perfekte Runde Raridaza", "Una vuelta perfecta a Raridaza", "Un giro perfetto di Raridaza"},
    {"event_cup_2", "Cup II", "Coupe II", "Pokal II", "Copa II", "Coppa II"},
    {"event_cup_2_flavour", "The second cup, against the best", "La deuxi\xE8me coupe, contre les meilleurs", "Der zweite Pokal, gegen die Besten", "La segunda copa, contra los mejores", "La seconda coppa, contro i migliori"},
    {"event_final", "The Final", "La finale", "Das Finale", "La final", "La finale"},
    {"event_final_flavour", "Five laps of Didazev for the championship", "Cinq tours de Didazev pour le championnat", "F\xFCnf Runden Didazev um die Meisterschaft", "Cinco vueltas a Didazev por el campeonato", "Cinque giri di Didazev per il campionato"},
};

// The blades' names made from their folder names: the text of each
// language with the name in place of "%s".
struct sTemplate {
    const char* kind;
    // One text per language, in the column order of kText, because Add copies index 0 to 4
    // straight into the line's five texts. Only the first "%s" of a text is filled in, so a second
    // one would reach the output as it stands.
    const char* text[5];
};

// The name comes out the same in all five languages and only the article differs: "tiger" gives
// "The Tiger", "La Tiger", "Die Tiger", "La Tiger" and "La Tiger". The feminine articles agree
// with the words for blade used in kText: lame, Klinge, hoja and lama.
const sTemplate kBladeName = {"blade", {"The %s", "La %s", "Die %s", "La %s", "La %s"}};

// Each id serves twice: unchanged in the key and capitalised in the shown name. The lines are made
// in this order, and adding an id here is enough to get its line in all five languages.
constexpr const char* kBlades[] = {
    "radazer", "tiger", "vezavera", "blue", "vedozovoru", "verad", "zovozaru", "vidiro", "zavivo", "rodevirez",
    "vuvoza", "vivez",
};

// "vedozovoru" shows as "Vedozovoru".
std::string DisplayName(const char* id)
{
    std::string name = id;
    // An empty id has no first letter to change and comes back empty.
    if (!name.empty()) {
        // Only the first letter changes, so "blue" becomes "Blue". The cast to unsigned char is
        // needed because toupper is undefined for negative values other than EOF, which a plain
        // char above 127 can be.
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    }
    return name;
}

// The lines made from names; the texts live in store while they are written.
class cMadeLines {
public:
    // Builds one line by filling the name into each language's text, then stores the finished
    // strings and the key in m_store and records pointers to them in m_lines. The arguments may be
    // temporaries, since nothing in the line points back at them. Calling it twice with one key
    // makes two lines; duplicates are not looked for.
    void Add(const std::string& key, const sTemplate& t, const std::string& name)
    {
        const char* texts[5];
        for (int i = 0; i < 5; ++i) {
            std::string text = t.text[i];
            const std::size_t at = text.find("%s");
            // A text without the placeholder is kept as it is. The test is also needed because
            // replace throws out_of_range when given npos as its position.
            if (at != std::string::npos) {
                // The 2 is the length of "%s". For "Die %s" the position is 4, and the name "Blue"
                // gives "Die Blue".
                text.replace(at, 2, name);
            }
            // The pointer is taken from the stored string, not from the local one. A short string
            // usually keeps its characters inside the object itself, so a pointer taken before the
            // move would be left pointing into text, which ends with this pass of the loop.
            texts[i] = m_store.emplace_back(std::move(text)).c_str();
        }
        // The key is copied for the same reason: the caller's key is a temporary that is gone once
        // the call's statement ends.
        const char* k = m_store.emplace_back(key).c_str();
        m_lines.push_back(sTextLine{k, texts[0], texts[1], texts[2], texts[3], texts[4]});
    }
    // The lines stay usable only while this object lives, and a later Add may reallocate the
    // vector, so take data() and size() after the last Add.
    const std::vector<sTextLine>& Lines() const { return m_lines; }

private:
    // Has to be a container that leaves its elements in place as it grows. A deque does so for
    // emplace_back, while a vector would move its strings on regrowth and leave pointers to short
    // ones dangling. Nothing is removed from it, so each recorded pointer holds for the object's
    // whole life.
    std::deque<std::string> m_store;
    // Regrowth here is harmless, because it moves the lines and not the strings in m_store they
    // point to.
    std::vector<sTextLine> m_lines;
};

}  // namespace

// The blade lines are made anew on each call and in all five languages, whichever one is asked
// for; the choice of language is left to AppendTextLines. The output grows by the fixed rows first
// and the blades after them.
bool AppendRaceSetupText(std::string& out, const std::string& language)
{
    // Declared at function level so that its strings outlive both calls in the return statement.
    cMadeLines made;
    for (const char* blade : kBlades) {
        // For "vidiro" the key is "blade_vidiro" and the English text "The Vidiro". The prefix is
        // made a std::string first because two char pointers cannot be joined with +.
        made.Add(std::string("blade_") + blade, kBladeName, DisplayName(blade));
    }
    // The blade lines are tried only when the fixed rows were written. If the second call fails,
    // out already holds the fixed rows, so a caller that gets false must not take out for
    // unchanged. The made lines need an explicit count because they come as a pointer, unlike the
    // kText array.
    return AppendTextLines(out, language, kText) &&
           AppendTextLines(out, language, made.Lines().data(), made.Lines().size());
}
