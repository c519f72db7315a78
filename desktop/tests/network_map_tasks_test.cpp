// Tile downloads through the disk cache against the fake server, and the map arms of the update
// step: scene building, camera changes, base map, selection and tile arrival.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/message/appearance.hpp"
#include "app/message/map.hpp"
#include "app/message/results.hpp"
#include "app/message/session.hpp"
#include "app/state/map_state.hpp"
#include "app/tasks/map_tasks.hpp"
#include "app_test_support.hpp"
#include "map/camera.hpp"

namespace melvora::app {
namespace {

namespace fs = std::filesystem;
using testing::Reply;

// Encodes a w by h image whose every channel byte is `value`, an alpha channel included. The
// writer hands its output to the callback, which appends it to the string passed as `ctx`, so the
// result is right however many pieces come. The last argument is the row length in bytes: rows are
// packed with no padding.
std::string png_bytes(int w, int h, int channels, std::uint8_t value) {
    std::vector<std::uint8_t> px(std::size_t(w) * h * channels, value);
    std::string out;
    stbi_write_png_to_func([](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
                           &out, w, h, channels, px.data(), w * channels);
    return out;
}

// A folder for one test, made on construction and removed with its contents at the end. Its name
// joins the process id and this object's address, so test processes running side by side and two
// folders alive in one test do not share files.
struct TempDir {
    fs::path path = fs::temp_directory_path() / ("melvora-tiles-" + std::to_string(::getpid()) + "-" +
                                                std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    TempDir() { fs::create_directories(path); }
    ~TempDir() {
        // The error code overload reports a failed removal through `ec` instead of throwing, which
        // matters because an exception leaving a destructor ends the program.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

TEST(TileUrls, PlaceholdersFollowEachService) {
    // Zoom 3, column 4 and row 2 are all different, so a swapped placeholder shows: the first
    // service wants 3/4/2, while Esri wants the row before the column, 3/2/4.
    const auto url = [](Basemap b) { return public_tile_url(TileKey{b, 3, 4, 2}); };
    EXPECT_TRUE(url(Basemap::Osm).ends_with("/3/4/2.png"));
    // The dark map has no tiles of its own: it asks for the same images, which are darkened after
    // decoding.
    EXPECT_EQ(url(Basemap::OsmDark), url(Basemap::Osm));
    EXPECT_TRUE(url(Basemap::Esri).ends_with("/tile/3/2/4"));
    EXPECT_TRUE(url(Basemap::IgnPlan).ends_with("TILEMATRIX=3&TILEROW=2&TILECOL=4"));
    EXPECT_NE(url(Basemap::IgnPlan).find("LAYER=GEOGRAPHICALGRIDSYSTEMS.PLANIGNV2&STYLE=normal&FORMAT=image/png"),
              std::string::npos);
    EXPECT_NE(url(Basemap::IgnOrtho).find("LAYER=ORTHOIMAGERY.ORTHOPHOTOS&STYLE=normal&FORMAT=image/jpeg"),
              std::string::npos);
    // This base map has no public address; its tiles are asked from the operator's server.
    EXPECT_EQ(url(Basemap::Google), "");
    EXPECT_EQ(tile_request_url(TileKey{Basemap::Osm, 3, 4, 2}, "http://h/t/{z}/{x}/{y}.png"), "http://h/t/3/4/2.png");
    // The configured URL replaces the standard map only. Esri keeps its own address although one
    // is given.
    EXPECT_TRUE(tile_request_url(TileKey{Basemap::Esri, 3, 4, 2}, "http://h/{z}").ends_with("/tile/3/2/4"));
}

TEST(TileUrls, CachePaths) {
    const fs::path root = "/r";
    // On disk the order is zoom, column, row for each service, even for Esri, whose URL puts the
    // row before the column.
    EXPECT_EQ(tile_cache_path(root, TileKey{Basemap::Esri, 14, 8297, 5634})->file, fs::path("/r/esri/14/8297/5634.tile"));
    // Light and dark share one folder, so what is kept there has to be the image as served, not
    // the darkened one.
    EXPECT_EQ(tile_cache_path(root, TileKey{Basemap::OsmDark, 1, 2, 3})->file, fs::path("/r/osm/1/2/3.tile"));
    EXPECT_EQ(tile_cache_path(root, TileKey{Basemap::Osm, 1, 2, 3})->dir, fs::path("/r/osm/1/2"));
    EXPECT_FALSE(tile_cache_path(root, TileKey{Basemap::Google, 1, 2, 3}));
    EXPECT_FALSE(tile_cache_path(root, TileKey{Basemap::None, 1, 2, 3}));
}

TEST(TileDecoding, DarkFilterValuesAndGreyscaleToRgba) {
    struct Case {
        std::array<std::uint8_t, 3> in, out;
    };
    // The filter turns lightness round but keeps the hue: white becomes the near black 10, 13, 21,
    // black becomes the pale 191, 194, 202, and mid grey lands between them. Pure blue still has
    // blue as its strongest channel, and red and green likewise. The values are exact, so a change
    // in rounding fails here.
    for (const Case c : {Case{{255, 255, 255}, {10, 13, 21}}, Case{{0, 0, 0}, {191, 194, 202}},
                         Case{{128, 128, 128}, {100, 103, 111}}, Case{{0, 0, 255}, {158, 161, 240}},
                         Case{{255, 0, 0}, {165, 128, 135}}, Case{{0, 255, 0}, {21, 132, 32}}}) {
        // Five bytes are one RGBA pixel and one byte over. The alpha of 77 has to come through
        // unchanged, and the filter has to stop before the incomplete pixel rather than read past
        // the end.
        std::vector<std::uint8_t> px{c.in[0], c.in[1], c.in[2], 77, 1};  // a trailing partial pixel
        apply_dark_filter(px);
        EXPECT_EQ(px[0], c.out[0]);
        EXPECT_EQ(px[1], c.out[1]);
        EXPECT_EQ(px[2], c.out[2]);
        EXPECT_EQ(px[3], 77);
        EXPECT_EQ(px[4], 1);
    }
    // One channel in, four out: each grey value of 90 is repeated for red, green and blue and
    // given an opaque alpha, so 4 pixels become 16 bytes.
    const std::string grey = png_bytes(2, 2, 1, 90);
    auto px = decode_tile({reinterpret_cast<const std::uint8_t*>(grey.data()), grey.size()}, false);
    ASSERT_TRUE(px);
    EXPECT_EQ(px->width, 2);
    EXPECT_EQ(px->rgba, (std::vector<std::uint8_t>{90, 90, 90, 255, 90, 90, 90, 255, 90, 90, 90, 255, 90, 90, 90, 255}));
    // Bytes that are no image give an empty result.
    EXPECT_FALSE(decode_tile(std::vector<std::uint8_t>(100, 7), false));
}

// The tiles of a configured absolute URL: the fake server stands in for the tile host.
struct TileServer {
    // Declared before the client because members are initialised in this order and the client is
    // created from this server's address.
    testing::FakeServer server;
    std::shared_ptr<api::ApiClient> client = api::ApiClient::create(server.url());
    TempDir dir;
    std::string tile_url() const { return server.url() + "/t/{z}/{x}/{y}.png"; }
};

TEST(TileFetch, ConfiguredHostGetsOnlyTheUserAgentAndErrorsNameTheStatus) {
    TileServer s;
    // The token and the network are set so that the header checks below mean something: the client
    // has both to send, and the tile host must still get neither.
    s.client->set_token("secret-token");
    s.client->set_network(Uuid{});
    s.server.on("GET", "/t/5/1/2.png", Reply::text(200, png_bytes(4, 4, 3, 200), "image/png"));
    auto ok = fetch_tile(TileKey{Basemap::OsmDark, 5, 1, 2}, *s.client, true, s.dir.path, s.tile_url());
    ASSERT_TRUE(ok) << ok.error().message;
    EXPECT_EQ(ok->width, 4);
    EXPECT_LT(ok->rgba[0], 200);  // darkened
    const auto sent = s.server.requests().at(0);
    EXPECT_EQ(sent.header("user-agent").value_or(""), tile_user_agent());
    EXPECT_FALSE(sent.header("authorization"));
    EXPECT_FALSE(sent.header("x-melvora-session"));
    EXPECT_FALSE(sent.header("x-melvora-network"));
    // A configured source never fills the public services' cache.
    EXPECT_FALSE(fs::exists(s.dir.path / "osm"));

    s.server.on("GET", "/t/5/1/3.png", Reply::text(404, "nope"));
    auto missing = fetch_tile(TileKey{Basemap::Osm, 5, 1, 3}, *s.client, false, s.dir.path, s.tile_url());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, api::ApiError::Server);
    // The message is built from the status and its reason phrase; the body, "nope", does not
    // appear in it.
    EXPECT_EQ(missing.error().message, "Tile HTTP 404 Not Found");

    // A base map that is switched off is an error with a text to show, not an empty picture.
    auto none = fetch_tile(TileKey{Basemap::None, 5, 1, 3}, *s.client, false, s.dir.path, std::nullopt);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message, "Fond désactivé");
}

// Tiles fetched again (one image for every tile, a screen reopened) give what their bytes decode
// to, light or dark, whatever was fetched before them.
TEST(TileFetch, EachTileIsWhatItsBytesDecodeTo) {
    TileServer s;
    // Two tiles are served the same bytes and a third gets others, so both a repeated tile and a
    // repeated image occur below.
    const std::string one = png_bytes(2, 2, 3, 200), other = png_bytes(2, 2, 3, 40);
    s.server.on("GET", "/t/5/1/2.png", Reply::text(200, one, "image/png"));
    s.server.on("GET", "/t/5/1/3.png", Reply::text(200, one, "image/png"));
    s.server.on("GET", "/t/5/1/4.png", Reply::text(200, other, "image/png"));
    const auto bytes = [](const std::string& b) { return std::span(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()); };
    struct Fetch {
        std::uint32_t y;
        bool dark;
        const std::string* served;
    };
    // The order mixes light and dark on purpose. Row 2 is fetched light twice and then dark, row 3
    // dark and then light, row 4 dark first. A result reused by tile or by bytes without regard to
    // `dark` would give the wrong colours in one of these.
    for (const Fetch f : {Fetch{2, false, &one}, Fetch{3, true, &one}, Fetch{2, false, &one}, Fetch{3, false, &one},
                          Fetch{4, true, &other}, Fetch{2, true, &one}, Fetch{4, false, &other}}) {
        auto got = fetch_tile(TileKey{f.dark ? Basemap::OsmDark : Basemap::Osm, 5, 1, f.y}, *s.client, f.dark, s.dir.path,
                              s.tile_url());
        ASSERT_TRUE(got) << got.error().message;
        // The expected pixels come from decoding the served bytes directly, so the test does not
        // depend on the filter's values.
        const auto want = decode_tile(bytes(*f.served), f.dark);
        ASSERT_TRUE(want);
        EXPECT_EQ(got->width, want->width);
        EXPECT_EQ(got->rgba, want->rgba) << "tile 5/1/" << f.y << (f.dark ? " dark" : " light");
    }
}

TEST(TileFetch, DiskCacheThresholdAndBrokenFiles) {
    TileServer s;
    const TileKey key{Basemap::Esri, 7, 8, 9};
    const std::string host = s.server.url();
    // The key has column 8 and row 9, so the request path ends in 7/9/8. Passing `host` sends the
    // public service's path to the fake server.
    const std::string tile_path = "/ArcGIS/rest/services/World_Imagery/MapServer/tile/7/9/8";
    const TileCachePath path = *tile_cache_path(s.dir.path, key);
    // The test writes into the cache before anything has been fetched, so it has to make the
    // folder itself.
    fs::create_directories(path.dir);
    // The stream is a temporary: it is flushed and closed at the end of the statement, so the
    // bytes are on disk before the next fetch reads them.
    const auto write = [&](const std::string& bytes) { std::ofstream(path.file, std::ios::binary) << bytes; };
    // Gives 0 for a missing file, where `fs::file_size` alone would throw.
    const auto file_size = [&] { return fs::exists(path.file) ? fs::file_size(path.file) : 0; };
    const std::string served = png_bytes(3, 3, 3, 50);
    s.server.on("GET", tile_path, Reply::text(200, served, "image/png"));

    // 64 bytes is the largest size still taken as no tile at all.
    write(std::string(64, 'x'));
    EXPECT_FALSE(read_tile_file(path.file));
    ASSERT_TRUE(fetch_tile(key, *s.client, false, s.dir.path, std::nullopt, host));
    EXPECT_EQ(s.server.requests().size(), 1u);  // 64 bytes: fetched, then written over
    EXPECT_EQ(file_size(), served.size());

    std::string cached = png_bytes(2, 2, 4, 10);
    // So small an image may encode to fewer than 65 bytes, so it is padded with zeros to get over
    // the threshold; `max` keeps a longer one from being cut. The decoder has to accept the extra
    // bytes after the image.
    cached.resize(std::max<std::size_t>(cached.size(), 65), '\0');
    write(cached);
    // The cached image is 2 pixels wide and the served one 3, so the width tells where a tile came
    // from.
    auto hit = fetch_tile(key, *s.client, false, s.dir.path, std::nullopt, host);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->width, 2);  // 65 bytes or more: the cached file, no request
    EXPECT_EQ(s.server.requests().size(), 1u);

    // A cached file that does not decode is dropped and fetched again once.
    write(std::string(100, 'x'));
    auto refetched = fetch_tile(key, *s.client, false, s.dir.path, std::nullopt, host);
    ASSERT_TRUE(refetched);
    EXPECT_EQ(refetched->width, 3);
    EXPECT_EQ(s.server.requests().size(), 2u);
    EXPECT_EQ(file_size(), served.size());

    // A refused tile leaves no file behind.
    const TileKey other{Basemap::Esri, 7, 8, 10};
    // No reply was set up for row 10, so this fetch fails.
    auto refused = fetch_tile(other, *s.client, false, s.dir.path, std::nullopt, host);
    EXPECT_FALSE(refused);
    EXPECT_FALSE(fs::exists(tile_cache_path(s.dir.path, other)->file));
    // Row 10 would lie in the same folder as row 9, since only the file name holds the row. Any
    // entry with another extension, such as a partly written file, fails the check.
    for (const auto& e : fs::directory_iterator(path.dir)) EXPECT_EQ(e.path().extension(), ".tile") << e.path();
}

TEST(TileFetch, ServerBaseMapGoesThroughTheApiAndIsNotCached) {
    TileServer s;
    s.client->set_token("t");
    s.server.on("GET", "/api/map/tiles/3/4/2", Reply::text(200, png_bytes(2, 2, 3, 1), "image/png"));
    ASSERT_TRUE(fetch_tile(TileKey{Basemap::Google, 3, 4, 2}, *s.client, false, s.dir.path, std::nullopt));
    // Unlike a configured tile host, the operator's server does get the session's token.
    EXPECT_EQ(s.server.requests().at(0).header("authorization").value_or(""), "Bearer t");
    // Without the last argument of `fetch_tile`, used in the next test, server tiles are not kept:
    // not even a folder is made.
    EXPECT_TRUE(fs::is_empty(s.dir.path));
    // A relative configured URL is a path on the operator's server.
    s.server.on("GET", "/api/map/tiles/5/6/7", Reply::text(200, png_bytes(2, 2, 3, 1), "image/png"));
    ASSERT_TRUE(fetch_tile(TileKey{Basemap::Osm, 5, 6, 7}, *s.client, false, s.dir.path, "api/map/tiles/{z}/{x}/{y}"));
    EXPECT_TRUE(fs::is_empty(s.dir.path));
}

TEST(TileFetch, ServerTilesAreKeptOnDiskWhenTheServerAllowsIt) {
    TileServer s;
    s.server.on("GET", "/api/map/tiles/3/4/2", Reply::text(200, png_bytes(2, 2, 3, 1), "image/png"));
    s.server.on("GET", "/api/map/tiles/5/6/7", Reply::text(200, png_bytes(2, 2, 3, 1), "image/png"));
    const TileKey google{Basemap::Google, 3, 4, 2}, configured{Basemap::OsmDark, 5, 6, 7};
    const std::optional<std::string> url = "api/map/tiles/{z}/{x}/{y}";
    // The final `true` is the permission to keep server tiles on disk.
    ASSERT_TRUE(fetch_tile(google, *s.client, false, s.dir.path, std::nullopt, {}, true));
    ASSERT_TRUE(fetch_tile(configured, *s.client, true, s.dir.path, url, {}, true));
    const std::size_t asked = s.server.requests().size();
    EXPECT_EQ(asked, 2u);
    // Read back from disk, in folders of their own, apart from the public services' files.
    ASSERT_TRUE(fetch_tile(google, *s.client, false, s.dir.path, std::nullopt, {}, true));
    ASSERT_TRUE(fetch_tile(configured, *s.client, true, s.dir.path, url, {}, true));
    // The second pair of fetches adds no request, so both tiles came from the files.
    EXPECT_EQ(s.server.requests().size(), asked);
    std::vector<std::string> folders;
    for (const auto& e : fs::directory_iterator(s.dir.path)) folders.push_back(e.path().filename().string());
    // One folder for each source, so the server's own base map and the configured URL cannot mix
    // their tiles.
    ASSERT_EQ(folders.size(), 2u);
    for (const auto& f : folders) EXPECT_TRUE(f.starts_with("server-")) << f;
}

// The update step, logged in against the fake server.
struct MapHarness : test::Harness {
    TempDir tiles;
    MapHarness() {
        login();
        // Set before the map screen is entered, so the tiles it works with go to the temporary
        // folder.
        app.map_screen->tile_folder = tiles.path;
        app.enter(Scope::Network, Uuid{});
        app.enter_screen(Screen::NetworkMap);
    }
    // Builds three stops on one latitude, at `lon`, `lon` + 0.01 and `lon` + 0.02, so the middle
    // of the map is at `lon` + 0.01.
    NetworkMapDto map(Uuid network, double lon) {
        NetworkMapDto m;
        m.networkId = network;
        for (int i = 0; i < 3; ++i) {
            MapStopDto s;
            // Counting from 1 keeps the first stop from having the nil id.
            s.id.bytes[15] = static_cast<std::uint8_t>(i + 1);
            s.name = "Arrêt " + std::to_string(i);
            s.lon = lon + i * 0.01;
            s.lat = 45.4;
            m.stops.push_back(s);
        }
        return m;
    }
    // The key carries the network selected now, so the map arrives as the answer for the network
    // on screen. `drive` also runs the work that the update starts.
    void load(NetworkMapDto m) { drive(app.update(NetworkLoaded{LoadKey{app.selected_network, {}, {}, {}}, std::move(m)})); }
};

TEST(MapUpdate, ANewNetworkIsFramedAReloadKeepsTheCamera) {
    MapHarness h;
    // With no base map the test asks for no tiles.
    h.app.basemap = Basemap::None;
    h.load(h.map(Uuid{}, 3.2));
    EXPECT_EQ(h.app.map_scene.points.size(), 3u);
    const MapCamera framed = h.app.map_camera;
    EXPECT_NE(framed, MapCamera{});
    // Stops at 3.20, 3.21 and 3.22 put the centre of the frame at 3.21.
    EXPECT_NEAR(map::map_to_lonlat(framed.center_x, framed.center_y).lon, 3.21, 0.01);
    h.send(MapZoomed{1.0f});
    const MapCamera moved = h.app.map_camera;
    // The same network with its stops moved east by 0.05: the points have to follow the new data
    // while the camera stays where the user zoomed it.
    h.load(h.map(Uuid{}, 3.25));
    EXPECT_EQ(h.app.map_camera, moved);
    EXPECT_NEAR(h.app.map_scene.points[0].x, map::lonlat_to_map(3.25, 45.4).x, 1e-12);
}

TEST(MapUpdate, CameraMessagesClampAndAskForTiles) {
    MapHarness h;
    h.app.basemap = Basemap::Esri;
    // With a configuration present, camera changes may ask for tiles straight away.
    h.app.map_config = MapConfigDto{};
    h.app.map_camera = MapCamera{0.5, 0.5, 16, {800, 600}};
    TaskLog log;
    (void)h.app.update(MapZoomed{5.0f});
    // 16 + 5 would be 21; zooming stops at 18.5.
    EXPECT_EQ(h.app.map_camera.zoom, 18.5);
    EXPECT_FALSE(log.names().empty());
    // One camera change starts at most 32 downloads, however many tiles are in view.
    EXPECT_LE(log.names().size(), 32u);
    // The returned tasks are discarded rather than driven, so no answer comes and each tile asked
    // for is still pending.
    EXPECT_EQ(h.app.tile_cache.pending.size(), log.names().size());
    (void)h.app.update(MapZoomed{-20.0f});
    // 18.5 - 20 would be -1.5; the lower limit is 3.
    EXPECT_EQ(h.app.map_camera.zoom, 3.0);
    (void)h.app.update(MapPanned{0, -1e9f, 640, 480});
    // A huge upward drag moves the centre down until it stops at 1.0, the edge of the map's range.
    EXPECT_EQ(h.app.map_camera.center_y, 1.0);
    // The message carries the canvas size too, and it replaces the 800 by 600 set above.
    EXPECT_EQ(h.app.map_camera.canvas_size, (ui::Size{640, 480}));
    (void)h.app.update(MapViewChanged{0.2, 0.3, 19, 100, 100});
    EXPECT_EQ(h.app.map_camera.zoom, 19.0);  // a whole camera is stored as it is

    // The earlier zooms left their names in the log; it is emptied so that only the base map
    // change is counted.
    log.clear();
    (void)h.app.update(SelectBasemap{Basemap::None});
    EXPECT_TRUE(log.names().empty());
    EXPECT_EQ(h.app.settings.basemapId, "none");
}

TEST(MapUpdate, TilesWaitForTheMapConfigurationAndFollowTheTheme) {
    MapHarness h;
    h.app.basemap = Basemap::Esri;
    h.app.map_camera = MapCamera{0.5, 0.5, 12, {800, 600}};
    h.app.map_config.reset();
    // Kept apart from `map_config` because an answer can be a failure: the configuration is then
    // known to be absent, and tiles need not wait any longer.
    h.app.map_config_known = false;
    TaskLog log;
    (void)h.app.update(MapZoomed{0.5f});
    EXPECT_TRUE(h.app.tile_cache.pending.empty()) << "a tile was asked before the configuration";
    // The configuration's answer, even a failure, lets the visible tiles be asked at once.
    (void)h.app.update(MapConfigLoaded{failure(api::ApiError::unreachable("x"))});
    EXPECT_FALSE(h.app.tile_cache.pending.empty());

    // Back to the standard map in the dark theme; switching the theme asks the light tiles at once.
    h.app.basemap = Basemap::OsmDark;
    h.app.light_theme = false;
    // Emptied so that the tiles found pending below can only come from the theme change.
    h.app.tile_cache = {};
    (void)h.app.update(ToggleTheme{});
    EXPECT_EQ(h.app.basemap, Basemap::Osm);
    ASSERT_FALSE(h.app.tile_cache.pending.empty());
    for (const TileKey& k : h.app.tile_cache.pending) EXPECT_EQ(k.basemap, Basemap::Osm);

    // The session's end forgets the configuration and the tiles it gave.
    h.app.map_config = MapConfigDto{};
    // A configuration was put in place just before, since the failed answer had left none and the
    // check for its removal would pass by itself.
    h.send(Logout{});
    EXPECT_FALSE(h.app.map_config);
    EXPECT_FALSE(h.app.map_config_known);
    EXPECT_TRUE(h.app.tile_cache.pending.empty());
    EXPECT_TRUE(h.app.tile_cache.tiles.empty());
}

TEST(MapUpdate, TileResultsLeaveThePendingSet) {
    MapHarness h;
    const TileKey ok{Basemap::Osm, 3, 1, 1}, bad{Basemap::Osm, 3, 1, 2};
    // Marked as asked by hand, so that each result below has a pending entry to remove.
    h.app.tile_cache.pending = {ok, bad};
    // Compared with the later count rather than with zero, as setting up the harness may already
    // have shown some.
    const std::size_t toasts = h.app.toasts.size();
    ui::Pixels px{1, 1, {1, 2, 3, 4}};
    (void)h.app.update(TileLoaded{ok, px});
    (void)h.app.update(TileLoaded{bad, failure(api::ApiError::of(api::ApiError::Server, "Tile HTTP 404 Not Found"))});
    // The failed tile leaves the set as well, so it does not count as still on its way.
    EXPECT_TRUE(h.app.tile_cache.pending.empty());
    EXPECT_TRUE(h.app.tile_cache.tiles.contains(ok));
    EXPECT_FALSE(h.app.tile_cache.tiles.contains(bad));
    EXPECT_EQ(h.app.toasts.size(), toasts);  // a failed tile shows nothing
}

TEST(MapUpdate, SelectionsClearEachOther) {
    MapHarness h;
    h.app.basemap = Basemap::None;
    NetworkMapDto m = h.map(Uuid{}, 3.2);
    MapLinkDto link;
    // Differs from the stops' ids, which end in 1 to 3.
    link.id.bytes[15] = 50;
    link.from = m.stops[0].id;
    link.to = m.stops[1].id;
    link.travelTime = 90;
    // Via points are a flat list of longitude and latitude in turn. Three numbers make one whole
    // point, 3.2 and 45.4; the last 3.3 has no latitude and is dropped, as the retouch points
    // below show.
    link.vias = std::vector<double>{3.2, 45.4, 3.3};
    m.links = {link};
    h.load(m);
    h.send(SelectStop{m.stops[0].id});
    ASSERT_TRUE(h.app.stop_form);
    EXPECT_EQ(h.app.stop_form->name, "Arrêt 0");
    // Choosing a link drops the chosen stop and closes its form, then fills the link's own fields:
    // the travel time of 90 becomes the text "90".
    h.send(SelectLink{link.id});
    EXPECT_FALSE(h.app.selected_stop);
    EXPECT_FALSE(h.app.stop_form);
    EXPECT_EQ(h.app.link_travel_time_text, "90");
    EXPECT_EQ(h.app.read(h.app.retouch_points), (std::vector<LonLat>{{3.2, 45.4}}));
    // Choosing no stop clears the link as well, so an empty selection leaves nothing selected.
    h.send(SelectStop{std::nullopt});
    EXPECT_FALSE(h.app.selected_link);
    h.app.route_draft_stops = {m.stops[0].id};
    // Changing the tool discards the stops gathered for a route draft.
    h.send(SetMapTool{MapTool::AddStop});
    EXPECT_TRUE(h.app.route_draft_stops.empty());
}

}  // namespace
}  // namespace melvora::app
