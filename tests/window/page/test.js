// Exercises the shell from inside its own page; every finding goes back as a "report".
const gx = window.webkit.messageHandlers.gx;
// Answers come as the envelope's JSON text.
const send = async (message) => JSON.parse(await gx.postMessage(message));
const post = (command, args) => send({ command, args });
const report = (what, value) => post("report", { what, value: value ?? null });

report("settings", window.gxSettings);
report("inline_script_ran", window.inlineRan === true);
let states = 0;
window.addEventListener("gx:state", (event) => report(++states === 1 ? "state" : `state_${states}`, event.detail));
// As the program's page does: listen, then ask for the state; only then do snapshots come.
post("get_state", {});

document.getElementById("link").addEventListener("click", () => setTimeout(() => report("after_link", location.href), 500));
document.getElementById("popup").addEventListener("click", () => {
  window.open("https://glyphix.example/popup");
  setTimeout(() => report("after_popup", location.href), 500);
});

(async () => {
  report("echo", await post("echo", { n: 1, text: "ไทย" }));
  report("fail", await post("fail", {}));
  report("not_object", await send("text"));
  report("no_command", await send({ args: {} }));
  // Neither a script's own navigation nor its own window.open leaves the page.
  window.open("https://glyphix.example/script-popup");
  location.href = "https://glyphix.example/script-navigation";
  setTimeout(() => report("ready", location.href), 300);
})();
