// Preview images are thousands of pixels wide and a row shows only their start. An
// <img> would keep each whole picture decoded for as long as its row is on the page,
// megabytes per row. Instead every preview is decoded by one element, one at a time:
// the row draws what it shows into its own canvas, and the element lets the picture go
// at once, so the engine can free it.

const decoder = new Image();
let previous: Promise<unknown> = Promise.resolve();

/** Runs `use` with the decoded picture of `url`; rejects when it does not decode. */
export function withDecoded<T>(url: string, use: (image: HTMLImageElement) => T): Promise<T> {
  const turn = previous.then(async () => {
    decoder.src = url;
    try {
      await decoder.decode();
      return use(decoder);
    } finally {
      decoder.removeAttribute("src");
    }
  });
  previous = turn.catch(() => undefined);
  return turn;
}
